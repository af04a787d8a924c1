#pragma once
// TFormPicture: the small stay-on-top window that shows a photo of an injector, a sensor or a
// reducer next to the page that asked for it. Clicking its bottom strip or pressing Esc closes it.

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

class QLabel;
class TLM;

// The picture's name for a list item's text: "_" + the text with every space and "/" made "_".
std::string PictureFileName(std::string_view itemText);

class TFormPicture : public QWidget {
public:
    explicit TFormPicture(QWidget* owner = nullptr);

    // Told when the window closes (the photo buttons go up).
    std::function<void()> OnClose;

    // Shows the shared picture of the item's name (PictureFileName + ".jpg"), else the shared
    // picture "NO"; without either the image is cleared and, for a non-empty name, the text
    // "strUnknown" is shown in its place. True when a picture was loaded.
    bool LoadPicture(const std::string& itemText);
    bool LoadPicture(const TLM& languages, const std::string& itemText);

    // Sets the caption and the close strip's text, puts the window beside page, shows it and
    // gives the focus back to the window that had it.
    void ShowBeside(QWidget* page, const QString& caption);
    // The language texts that code sets (the close strip, the unknown-picture text).
    void RetranslateTexts();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* imgPicture_;
    QLabel* lblFilename_;
    QLabel* lblPictureClose_;
};

// The program's one picture window, created (with owner as its parent) when it does not exist.
TFormPicture& PictureWindow(QWidget* owner = nullptr);
// Hides the picture window if it exists.
void HidePictureWindow();
