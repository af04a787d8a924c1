// zefro_schema OUTDIR [CODE...]: draws the wiring schema of each language (all it knows without
// codes) into OUTDIR/_<CODE>_schema.jpg, the name the language manager loads.

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

#include "JpegWrite.h"
#include "SchemaDraw.h"
#include "SchemaLabels.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zefro_schema OUTDIR [CODE...]\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "zefro_schema: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    QStringList codes = args.mid(2);
    if (codes.isEmpty()) codes = schema::Languages();
    for (const QString& code : codes) {
        const QString path = out.filePath(QStringLiteral("_%1_schema.jpg").arg(code));
        QString error;
        if (!schema::WriteJpeg(schema::DrawSchema(code), path, 90, error)) {
            std::fprintf(stderr, "zefro_schema: %s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
