#include "ui/widgets/TFrmDiag.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/widgets/OwnTexts.h"

namespace quorix {

TFrmDiag::TFrmDiag(QWidget* parent)
    : QWidget(parent, Qt::Window), Memo(new QPlainTextEdit(this)), Size(*this) {
    setObjectName(QStringLiteral("FrmDiag"));
    setWindowTitle(QStringLiteral("Diagnose"));
    Memo->setObjectName(QStringLiteral("Memo"));
    // The log is the run's own record, not a form text: a language change
    // leaves it as it is, however long it has grown.
    Memo->setProperty(kOwnTextsProperty, true);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setMaximumBlockCount(0);  // the memo keeps every line of the run
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo);
    resize(600, 400);
}

TFrmDiag::~TFrmDiag() {
    Size.WriteToPgIni();
}

void TFrmDiag::showEvent(QShowEvent* e) {
    Size.ReadFromPgIni();
    QWidget::showEvent(e);
}

void TFrmDiag::closeEvent(QCloseEvent* e) {
    Size.WriteToPgIni();
    QWidget::closeEvent(e);
}

void TFrmDiag::appendLine(const std::string& line) {
    Memo->appendPlainText(QString::fromStdString(line));
}

}  // namespace quorix
