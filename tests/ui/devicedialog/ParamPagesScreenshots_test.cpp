// Every parameter page filled from a simulated gauge of its family,
// translated into English with the shipped language file as the dialog
// translates it, grabbed into build/<preset>/screenshots/params/<tab
// sheet>.png for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>

#include "foundation/language/LanguageEngine.h"
#include "tests/ui/devicedialog/ParamPagesRig.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/TMultiLang.h"

namespace quorix::test {
namespace {

using ParamPagesScreenshots = ParamPagesRig;

struct ShotCase {
    std::vector<ParamGauge::Item> items;
    const char* type;
    int descrId;
    int firmware;
};

// The page inside a stand-in for the dialog, whose block its texts use.
void Save(QWidget& page) {
    test::LanguageFolders folders;
    folders.copyShipped("Deutsch");
    folders.copyShipped("English");
    tLanguageEngine engine(folders.places());
    TMultiLang multiLang(engine);
    multiLang.DoInit();
    multiLang.Engine().LngName = "English";
    QWidget dialog;
    dialog.setObjectName("FrmEditDevice");
    QWidget* oldParent = page.parentWidget();
    page.setParent(&dialog);
    multiLang.TranslateForm(dialog);
    page.setParent(oldParent);
    page.resize(680, 400);
    const QString dir = QStringLiteral(QUORIX_PARAM_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QPixmap shot = page.grab();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(dir + "/" + page.objectName() + ".png")) << page.objectName().toStdString();
}

TEST_F(ParamPagesScreenshots, EveryPage) {
    const ShotCase cases[] = {
        {ParamGauge::SimpleFamily(), "Varlo 57HKR", 15, 10},
        {ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 61HKR", 15, 10},
        {ParamGauge::Hkr730(), "Bolvane 730HKR", 10, 10},
        {ParamGauge::Roughness(5), "Rivulan H 520", 15, 10},
        {ParamGauge::ExtendedFamily(3, true, true, true), "Brakenol 3485R (Touch)", 15, 10},
        {ParamGauge::Amplifier(), "Vastigon K7305", 15, 10},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.type);
        Gauge(c.items, c.type, c.descrId, c.firmware);
        ASSERT_TRUE(Open());
        Save(*page);
    }
    // The generic page with the last simple read, and the text-only page.
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    ASSERT_TRUE(Open());
    ParamPage& generic = *pages->Page(ParamTab::Erweitert);
    generic.resize(680, 400);
    generic.Refresh(0, 0);
    Save(generic);
    ParamPage& none = *pages->Page(ParamTab::NotSupported);
    none.resize(680, 400);
    Save(none);
}

}  // namespace
}  // namespace quorix::test
