#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class tFrmInfo;
}

namespace quorix {

class Clock;
class tTranslator;

// The splash window at start-up and the About window: product, edition,
// version, logo and maker. As splash its bar fills over 2000 ms; a click
// anywhere on it closes it.
class tFrmInfo final : public QDialog {
    Q_OBJECT

  public:
    tFrmInfo(QWidget* owner, bool shortShow, const Clock& clock);
    ~tFrmInfo() override;

    // Translates the window, shows the version and starts the bar (splash).
    void prepare(const tTranslator& translator, const std::string& version);

    Ui::tFrmInfo& ui() { return *ui_; }
    // One tick of the 20 ms timer.
    void timerTick();

    QTimer Timer;
    std::uint64_t StartTick = 0;
    const bool ShortShow;

    // The bar is full after this many milliseconds.
    static constexpr int kProgressMs = 2000;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    void clicked();

    std::unique_ptr<Ui::tFrmInfo> ui_;
    const Clock& clock_;
};

// The program's logo at the given size.
QPixmap QuorixLogo(int size);

// Shows the window owned by `owner`: as splash (`shortShow`) without the
// close button and not modal, else as About window without the bar, modal,
// freed afterwards.
void ShowFrmInfo(QWidget* owner, bool shortShow, const tTranslator& translator, const std::string& version,
                 const Clock& clock);
// Closes and frees the splash when it is still there.
void CloseFrmInfo();
// A splash window exists.
bool SplashShown();
tFrmInfo* ShownSplash();

}  // namespace quorix
