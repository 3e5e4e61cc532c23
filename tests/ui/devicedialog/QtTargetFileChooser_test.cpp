/*
 * Runs QtTargetFileChooser::Execute against a real QFileDialog. A polling timer, set up before the
 * blocking call, finds the modal dialog, checks how it opened and then accepts or rejects it as an
 * operator would. Each test then reads back what Execute wrote into the TargetFileDialog or left
 * alone.
 */
#include "ui/devicedialog/sections/QtTargetFileChooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

// Works the file dialog once it shows, as the operator would (bounded: the
// test fails when none shows within two seconds).
void whenFileDialogShows(std::function<void(QFileDialog&)> steps) {
    // The timer lives on the heap and deletes itself, because this function returns before the
    // dialog shows; it fires inside the modal dialog's event loop.
    auto* timer = new QTimer;
    // The count is shared so every copy of the lambda sees the same tries; 200 ticks of 10 ms make
    // the two-second bound.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, steps, tries] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr && ++*tries <= 200) return;
        timer->stop();
        timer->deleteLater();
        if (dialog != nullptr)
            steps(*dialog);
        else
            ADD_FAILURE() << "no file dialog showed";
    });
    timer->start(10);
}

TEST(QtTargetFileChooserTest, AConfirmedWorkbookGivesItsNameAndFilter) {
    test::TempDir dir;
    QtTargetFileChooser chooser;
    TargetFileDialog dialog = XlsFileDialog();
    dialog.initialDir = dir.path() + "/";
    // filterIndex is 1-based: 2 preselects the second of three filters, and choosing the third
    // comes back as 3.
    dialog.filterIndex = 2;
    QStringList filters;
    whenFileDialogShows([&](QFileDialog& d) {
        filters = d.nameFilters();
        EXPECT_EQ(d.selectedNameFilter(), QStringLiteral("*.xlsx (*.xlsx)"));
        EXPECT_EQ(d.directory().absolutePath().toStdString(), std::filesystem::path(dir.path()).string());
        d.selectNameFilter(QStringLiteral("*.xlsm (*.xlsm)"));
        d.selectFile(QString::fromStdString(dir.path() + "/Pruefung.xlsm"));
        QMetaObject::invokeMethod(&d, "accept");
    });
    ASSERT_TRUE(chooser.Execute(dialog, nullptr));
    EXPECT_EQ(filters.size(), 3);
    EXPECT_EQ(dialog.fileName, dir.path() + "/Pruefung.xlsm");
    EXPECT_EQ(dialog.filterIndex, 3);
}

TEST(QtTargetFileChooserTest, CancelLeavesTheDialogAsItWas) {
    test::TempDir dir;
    QtTargetFileChooser chooser;
    TargetFileDialog dialog = TxtFileDialog();
    dialog.fileName = dir.path() + "/old.txt";
    // The dialog opens in the folder of the file name set above.
    whenFileDialogShows([&](QFileDialog& d) {
        EXPECT_EQ(d.directory().absolutePath().toStdString(), std::filesystem::path(dir.path()).string());
        d.reject();
    });
    EXPECT_FALSE(chooser.Execute(dialog, nullptr));
    EXPECT_EQ(dialog.fileName, dir.path() + "/old.txt");
    EXPECT_EQ(dialog.filterIndex, 1);
}

}  // namespace
}  // namespace quorix
