/*
 * Tests the scanners that collect the "~" source texts. ScanUiText reads Designer XML, and
 * ScanCodeText reads C++ source. Each appends entries to a ScanResult: texts as block, key and
 * "file:line" origin, and problems as messages.
 */
#include "tools/lngtexts/SourceTextScan.h"

#include <gtest/gtest.h>

namespace quorix::lngtexts {
namespace {

// Flattens each text to "block|key|origin", so that one vector comparison checks the order and
// every field at once.
std::vector<std::string> described(const ScanResult& r) {
    std::vector<std::string> out;
    for (const SourceText& t : r.texts) out.push_back(t.block + "|" + t.key + "|" + t.origin);
    return out;
}

TEST(SourceTextScan, DesignerFormsGiveTheirTextsUnderTheFormsName) {
    ScanResult r;
    ScanUiText(R"(<ui version="4.0"><class>TDlg</class>
 <widget class="QDialog" name="FrmDlg">
  <property name="windowTitle"><string>~Einstellungen &amp; mehr</string></property>
  <widget class="QLabel" name="LblNr"><property name="text"><string>~Kanal #1</string></property></widget>
  <item><property name="text"><string notr="true">Deutsch</string></property></item>
  <property name="toolTip"><string/></property>
  <widget class="QLabel" name="LblX"><property name="text"><string>&#126;Ma&#223;</string></property></widget>
 </widget></ui>)",
               "ui/x/TDlg.ui", r);
    EXPECT_EQ(described(r),
              (std::vector<std::string>{"FrmDlg|~Einstellungen & mehr|ui/x/TDlg.ui:3",
                                        "FrmDlg|~Kanal|ui/x/TDlg.ui:4", "FrmDlg|~Maß|ui/x/TDlg.ui:7"}));
    EXPECT_TRUE(r.problems.empty());
}

TEST(SourceTextScan, ATextBoxGivesEachOfItsSourceLinesAsTheRunTimeAsksForThem) {
    ScanResult r;
    ScanUiText(R"(<ui version="4.0"><widget class="QDialog" name="FrmSheet">
  <widget class="QPlainTextEdit" name="Memo">
   <property name="plainText"><string>~Kopf
&lt; 10 mm

~- Zeile   </string></property>
  </widget>
  <widget class="QLabel" name="Lbl"><property name="text"><string>~Zwei
Zeilen</string></property></widget>
 </widget></ui>)",
               "ui/x/TSheet.ui", r);
    // Lines without "~" are no source texts; a label's text stays whole.
    EXPECT_EQ(described(r), (std::vector<std::string>{"FrmSheet|~Kopf|ui/x/TSheet.ui:3",
                                                      "FrmSheet|~- Zeile|ui/x/TSheet.ui:3",
                                                      "FrmSheet|~Zwei\nZeilen|ui/x/TSheet.ui:8"}));
}

TEST(SourceTextScan, CodeTextsTakeTheBlockNamedAboveThem) {
    ScanResult r;
    ScanCodeText(R"(// Language block: FrmMain
const char* a = "~Hier";  // "~im Kommentar"
/* "~auch nicht" */ char c = '"'; char t = '~';
bool marked(std::string_view s) { return s.starts_with("~"); }
auto b = tr("~Zwei "
            "Teile #3");
/* Language block: MESSAGE */ auto m = "~Hinweis\x21";
)",
                 "ui/x/Main.cpp", "", r);
    EXPECT_EQ(described(r), (std::vector<std::string>{"FrmMain|~Hier|ui/x/Main.cpp:2",
                                                      "FrmMain|~Zwei Teile|ui/x/Main.cpp:5",
                                                      "MESSAGE|~Hinweis!|ui/x/Main.cpp:7"}));
    EXPECT_TRUE(r.problems.empty());
}

TEST(SourceTextScan, ATextWithoutABlockIsAProblemOutsideTheEngine) {
    ScanResult r;
    // The empty fourth argument gives no default block, so the text becomes a problem naming its
    // file:line.
    ScanCodeText("auto x = \"~Wohin\";\n", "ui/y/Form.cpp", "", r);
    EXPECT_TRUE(r.texts.empty());
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("ui/y/Form.cpp:1"), std::string::npos);

    ScanResult engine;
    // Passing "_" as the default block files the unmarked text under "_" instead.
    ScanCodeText("auto x = \"~Daten\";\n", "engine/z/Z.cpp", "_", engine);
    EXPECT_EQ(described(engine), (std::vector<std::string>{"_|~Daten|engine/z/Z.cpp:1"}));
}

}  // namespace
}  // namespace quorix::lngtexts
