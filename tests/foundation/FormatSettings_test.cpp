#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/FormatSettings.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

// 16 December 2026 as the short date of each locale's date format, the
// format as the C library gives it (nl_langinfo D_FMT, from the locale
// sources of glibc 2.36).
struct DateFormatCase {
    const char* locale;
    const char* format;
    const char* shortDate;
};

TEST(DateFormat, TheShortDateOfRealLocalesDateFormats) {
    const DateFormatCase cases[] = {
        {"de_DE", "%d.%m.%Y", "16.12.2026"},
        {"cs_CZ", "%-d.%-m.%Y", "16.12.2026"},
        {"sk_SK", "%d.%m.%Y", "16.12.2026"},
        {"bg_BG", "%e.%m.%Y", "16.12.2026"},
        {"lt_LT", "%Y-%m-%d", "2026-12-16"},
        {"en_US", "%m/%d/%Y", "12/16/2026"},
        {"en_GB", "%d/%m/%y", "16/12/2026"},
        {"nl_NL", "%d-%m-%y", "16-12-2026"},
        {"ne_NP", "%y/%-m/%-d", "2026/12/16"},
        {"brx_IN", "%-m/%-d/%y", "12/16/2026"},
        {"sl_SI", "%d. %m. %Y", "16.12.2026"},
        // hu_HU before glibc 2.29: a dot and a blank between the fields.
        {"hu_HU", "%Y. %m. %d.", "2026.12.16"},
        {"lv_LV", "%Y.%m.%d.", "2026.12.16"},
        {"ja_JP", "%Y年%m月%d日", "2026.12.16"},
        {"ko_KR", "%Y년 %m월 %d일", "2026.12.16"},
        {"fa_IR", "%Oy/%Om/%Od", "2026/12/16"},
        {"th_TH", "%d/%m/%Ey", "16/12/2026"},
        {"my_MM", "%OC%Oy %b %Od %A", "2026.12.16"},
        {"ar_SA", "%A %e %B %Y", "16.12.2026"},
        {"ug_CN", "%a، %d-%m-%Y", "16-12-2026"},
        {"en_HK", "%A, %B %d, %Y", "12.16.2026"},
        {"eu_ES", "%a, %Y.eko %bren %da", "2026.12.16"},
        {"nan_TW@latin", "%F", "2026-12-16"},
        {"-", "%D", "12/16/2026"},
        {"-", "%_d|%_m|%Y", "16|12|2026"},
        {"-", "%^d.%#m.%0Y", "16.12.2026"},
        {"-", "%10d/%m/%Y", "16/12/2026"},
    };
    const LocalTime date{2026, 12, 16, 9, 5, 7, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.format);
        FormatSettings s;
        s.dateSeparator = '?';
        applyDateFormat(s, c.format);
        EXPECT_EQ(s.formatShortDate(date), c.shortDate);
        // The date the program writes reads back.
        EXPECT_TRUE(s.parseDateTime(s.formatShortDate(date)).has_value());
    }
}

TEST(DateFormat, AFormatWithoutAFieldLeavesTheSettings) {
    for (const char* format : {"", "%", "%-", "no field", "%%"}) {
        SCOPED_TRACE(format);
        FormatSettings s;
        s.dateSeparator = '/';
        s.dateOrder = FormatSettings::DateOrder::MonthDayYear;
        applyDateFormat(s, format);
        EXPECT_EQ(s.dateSeparator, '/');
        EXPECT_EQ(s.dateOrder, FormatSettings::DateOrder::MonthDayYear);
    }
}

// Sets an environment variable for the life of the object.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The user's environment as the program reads it at start: a real locale
// whose date format carries flags, compiled from the system's locale
// sources into a folder of the test (one only: each takes seconds).
TEST(DateFormat, TheEnvironmentsLocaleGivesItsShortDate) {
    namespace fs = std::filesystem;
    if (!fs::exists("/usr/bin/localedef") || !fs::exists("/usr/share/i18n/locales/cs_CZ"))
        GTEST_SKIP() << "no localedef or no locale sources to make the locales with";
    test::TempDir dir;
    const struct {
        const char* locale;
        const char* shortDate;
    } cases[] = {{"cs_CZ", "16.12.2026"}};
    const LocalTime date{2026, 12, 16, 9, 5, 7, 0};
    EnvironmentVariable path("LOCPATH", dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const std::string name = std::string(c.locale) + ".UTF-8";
        const std::string command =
            "localedef -i " + std::string(c.locale) + " -f UTF-8 " + dir.file(name) + " >/dev/null 2>&1";
        const int rc = std::system(command.c_str());
        // localedef says 1 for warnings about the sources; the locale is made.
        if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) > 1 || !fs::exists(dir.file(name)))
            GTEST_SKIP() << "localedef could not make " << name;
        EnvironmentVariable all("LC_ALL", name);
        // Read in a child: glibc keeps what it parsed of LOCPATH for the
        // process's life, which the leak check would take for ours.
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string text = formatSettingsFromEnvironment().formatShortDate(date);
            const bool written =
                ::write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(written ? 0 : 1);
        }
        ::close(pipeFds[1]);
        std::string text;
        char buffer[64];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeFds[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(text, c.shortDate);
    }
}

}  // namespace
}  // namespace quorix
