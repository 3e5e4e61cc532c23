#include "ui/app/DataFolderQuestion.h"

#include <QMessageBox>
#include <QPushButton>

#include "foundation/ProgramFolders.h"

namespace quorix {

// Until the data-folder dialog is built in: a plain question with the two
// folders as its buttons.
std::optional<bool> askUsePublicDir(bool currentlyPublic) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Quorix"));
    box.setText(QStringLiteral("Datenverzeichnis"));
    box.setInformativeText(QString::fromStdString(GetPersonalDir()) + QLatin1Char('\n') +
                           QString::fromStdString(GetPublicDir()));
    QPushButton* personal = box.addButton(QString::fromStdString(GetPersonalDir()), QMessageBox::AcceptRole);
    QPushButton* shared = box.addButton(QString::fromStdString(GetPublicDir()), QMessageBox::AcceptRole);
    box.setDefaultButton(currentlyPublic ? shared : personal);
    box.exec();
    if (!box.clickedButton()) return std::nullopt;
    return box.clickedButton() == shared;
}

}  // namespace quorix
