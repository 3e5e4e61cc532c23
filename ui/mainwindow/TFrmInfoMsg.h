#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmInfoMsg;
}

namespace quorix {

class tTranslator;

// The info sheet the help buttons of the device-parameter pages open: fixed
// texts on tolerances (sheets 0 and 1) and on warning limits (sheet 2).
class TFrmInfoMsg final : public QDialog {
    Q_OBJECT

  public:
    explicit TFrmInfoMsg(QWidget* owner);
    ~TFrmInfoMsg() override;

    // Prepares sheet `infoIdx` (0, 1 or 2): the window takes the sheet's
    // size with room for the OK button below it. Other numbers prepare
    // nothing.
    void InitData(int infoIdx);

    Ui::TFrmInfoMsg& ui() { return *ui_; }
    // The sheet prepared, or none.
    QWidget* Sheet() const { return sheet_; }

    // The height below the sheet that holds the OK button.
    static constexpr int kButtonRoom = 35;

  private:
    std::unique_ptr<Ui::TFrmInfoMsg> ui_;
    QWidget* sheet_ = nullptr;
};

// Shows sheet `infoIdx` modally, owned by `owner`.
void ShowInfoMsg(QWidget* owner, const tTranslator& translator, int infoIdx);

}  // namespace quorix
