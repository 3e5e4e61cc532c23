#pragma once

// A data module over a temporary program and data folder, and the means to
// work a modal dialog the way an operator does: the test's steps run once
// the dialog is shown, then the dialog's own loop ends it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "foundation/PgIniFile.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/ui/language/ShippedTranslator.h"
#include "tests/ui/support/MessageBoxReader.h"
#include "tests/ui/support/ScreenChecks.h"

namespace quorix::test {

class SettingsDialogTest : public DataModuleTest {
  protected:
    // The installation's master code word, before the data module is made.
    void writeInstallation(const std::string& master) {
        tPgIniFile ini(tInstallSettings::FileName(programDir()));
        ini.WriteString("CodeWord", "MasterCodeWord", master);
        ASSERT_TRUE(ini.FlushBuffer());
    }
    // A fresh data module reading the program INI as it is now.
    std::unique_ptr<TD> reread() {
        d.reset();
        return make();
    }
    std::string iniValue(const std::string& section, const std::string& key) {
        tPgIniFile ini(iniName());
        return ini.ReadString(section, key, "<none>");
    }
    bool iniExists() const { return std::filesystem::exists(iniName()); }

    std::unique_ptr<TD> d;
};

// The shipped language files with English chosen, as the data module's
// translator.
struct EnglishTranslator : ShippedTranslator {
    EnglishTranslator() : ShippedTranslator("English") {}
};

// Runs `steps` on the modal dialog of type T once it is shown (bounded: the
// test fails when no such dialog shows within two seconds).
template <typename T>
void whenShown(std::function<void(T&)> steps) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, steps, tries] {
        auto* form = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!form && ++*tries <= 200) return;
        timer->stop();
        timer->deleteLater();
        if (form)
            steps(*form);
        else
            ADD_FAILURE() << "the dialog did not show";
    });
    timer->start(10);
}

// Saves a picture of the window beside the test program, and checks what a
// person would check in it.
inline void saveScreenshot(QWidget& w, const QString& name) {
    w.show();
    QApplication::processEvents();
    expectWhatAPersonChecks(w);
    const QString path = QStringLiteral(QUORIX_SCREENSHOT_DIR "/") + name;
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
}

}  // namespace quorix::test
