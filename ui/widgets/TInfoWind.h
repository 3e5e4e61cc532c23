#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <string>

#include "ui/widgets/InfoWindowRules.h"

class QFrame;
class QLabel;

namespace quorix {

class tTranslator;

// The small stay-on-top window that says what the program is busy with:
// no buttons, two centred bold lines in a bevel.
class TInfoWind final : public QDialog {
  public:
    explicit TInfoWind(QWidget* owner);

    // The first line changes only when `text1` is not empty; the window
    // widens to the wider line and never narrows; centred over its owner.
    void SetTexts(const QString& text1, const QString& text2);

    QFrame* BvlText;
    QLabel* LBlMsg1;
    QLabel* LblMsg2;
};

// The process's one info window and its holds: ShowInfo / ShowInfoForm
// take a hold, RemoveInfo gives one back, RemoveAllInfo all; the last one
// closes the window once it was visible for its minimum time.
class InfoWindows {
  public:
    InfoWindows(MainLoop& loop, const Clock& clock, const tTranslator& translator);
    ~InfoWindows();
    InfoWindows(const InfoWindows&) = delete;
    InfoWindows& operator=(const InfoWindows&) = delete;

    // The owner of windows shown by ShowInfo (not owned).
    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }
    // The language the texts are shown in from the next show on (not owned).
    void setTranslator(const tTranslator& translator) { translator_ = &translator; }

    // PublicID -1: caption and texts as given. Otherwise an empty caption
    // is "~Hinweis"; the caption is translated in block "MESSAGE", Text1 in
    // `blockName` (or "MESSAGE"); Text2 is shown as given.
    void ShowInfo(int publicId, const std::string& blockName, const std::string& caption,
                  const std::string& text1, const std::string& text2, std::uint32_t minTime);
    void ShowInfoForm(QWidget* form, int publicId, const std::string& blockName, const std::string& caption,
                      const std::string& text1, const std::string& text2, std::uint32_t minTime);
    void RemoveInfo();
    void RemoveAllInfo();

    bool InfoWindActive() const { return holds_.InfoWindActive(); }
    std::int32_t InfoCount() const { return holds_.InfoCount(); }
    TInfoWind* InfoWind() const { return window_; }
    const InfoWindowHolds& holds() const { return holds_; }

  private:
    void show(QWidget* owner, int publicId, const std::string& blockName, const std::string& caption,
              const std::string& text1, const std::string& text2, std::uint32_t minTime);
    void closeWindow();

    MainLoop& loop_;
    const tTranslator* translator_;
    InfoWindowHolds holds_;
    QPointer<QWidget> mainWindow_;
    // Owned here, or by its owner window when that goes first.
    QPointer<TInfoWind> window_;
};

}  // namespace quorix
