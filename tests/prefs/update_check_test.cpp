// Reading the update check's version file and comparing versions.

#include "prefs/update_check.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrova::test {
namespace {

// Feeds version texts and server answers to readVersionFile() and checks the UpdateAnswer that
// comes back. The first test wraps each text in the two markers and follows it through to its
// number and to isNewerThanOwn(). The second varies status and body to settle what counts as a
// version file at all. The expectations of the first rest on the program's own version being
// 5.3.0.
TEST(UpdateAnswer, VersionsCompareAsOneNumberEach)
{
    struct Case {
        const char* version;
        // The first part counts 100, the second 10 and the third 1: 5.3.12 gives 500 + 30 + 12 =
        // 542, and 5.2.10 gives 500 + 20 + 10 = 530, the same as 5.3.0. A fourth part adds
        // nothing, and a part that starts with no digit counts 0, so v5.3.1 gives 31.
        qint64 number;
        bool newer;
    };
    const Case cases[] = {
        {"5.3.1", 531, true},
        {"5.3.0", 530, false},
        {"5.2.10", 530, false},
        {"4.13.0", 530, false},
        {"5.3.0.9", 530, false},
        {"5.3.12", 542, true},
        {"5.4.0", 540, true},
        {"6", 600, true},
        {"5.4", 540, true},
        {"5.3.1b", 531, true},
        {"", 0, false},
        {"v5.3.1", 31, false},
        {" 5.3.1", 31, false},
        {"-5.3.1", 31, false},
        // Held at the top of the range at every step.
        {"1234567890123456789012345.0.0", std::numeric_limits<qint64>::max(), true},
        {"5.1234567890123456789012345.99999999999999999999", std::numeric_limits<qint64>::max(), true},
    };
    // The newer column is worked out against 530, so a new program version means going through the
    // table again.
    EXPECT_EQ(ownVersionNumber(), 530);
    EXPECT_EQ(ownVersionText(), QStringLiteral("5.3.0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const UpdateAnswer answer =
            readVersionFile(200, QStringLiteral("<version>%1</>").arg(QLatin1String(c.version)));
        ASSERT_TRUE(answer.read);
        EXPECT_EQ(answer.version, QLatin1String(c.version));
        EXPECT_EQ(answer.number, c.number);
        // An equal number is not newer: 4.13.0 also gives 530.
        EXPECT_EQ(isNewerThanOwn(answer), c.newer);
    }
}

TEST(UpdateAnswer, OnlyASuccessfulAnswerWithBothMarkersIsAVersionFile)
{
    struct Case {
        const char* what;
        int status;
        const char* body;
        bool read;
        const char* version;
    };
    const Case cases[] = {
        {"markers in any case", 200, "Kestrova <VERSION>6</> latest", true, "6"},
        {"the first markers count", 204, "<version>5.3.1</><version>9.9.9</>", true, "5.3.1"},
        {"untrimmed", 200, "<version> 5.3.1 </>", true, " 5.3.1 "},
        {"markup stays text", 200, "<version>9.0<img src=x></>", true, "9.0<img src=x>"},
        {"empty version", 200, "<version></>", true, ""},
        {"no closing marker", 200, "<version>5.3.1", false, ""},
        {"closing marker only before", 200, "</> <version>5.3.1", false, ""},
        {"a sign-in page", 200, "<html><body>Sign in to the network</body></html>", false, ""},
        {"an empty body", 200, "", false, ""},
        {"a missing file", 404, "<version>9.0.0</>", false, ""},
        {"a server error", 500, "<version>9.0.0</>", false, ""},
        {"a redirect left over", 302, "<version>9.0.0</>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UpdateAnswer answer = readVersionFile(c.status, QString::fromUtf8(c.body));
        EXPECT_EQ(answer.read, c.read);
        // A reason is present exactly when the answer was not read.
        EXPECT_EQ(answer.reason.isEmpty(), c.read);
        if (c.read) {
            EXPECT_EQ(answer.version, QString::fromUtf8(c.version));
        }
    }
}

} // namespace
} // namespace kestrova::test
