/*
 * Checks how WrittenAddress::read splits an absolute address and when it refuses one, and how
 * firstQueryValue finds a query value. Parts are kept exactly as written: letter case, "127.1" and
 * a leading zero in the port are not changed. An absent part and an empty part stay distinct. A
 * query value is found by comparing percent-decoded names exactly, and it comes back decoded as
 * UTF-8.
 */
#include "foundation/WrittenAddress.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(WrittenAddress, ReadsThePartsExactlyAsWritten) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* userInfo; // nullptr: none
        const char* host;
        const char* port; // nullptr: none
        const char* path;
        const char* query;    // nullptr: none
        const char* fragment; // nullptr: none
    };
    // Some rows to note: user info ends at the last '@' ("a@b@h" gives "a@b"), and a '?' after the
    // first '#' belongs to the fragment. "065535" is accepted as written, while "65536" in the
    // refusal test is not.
    const Case cases[] = {
        {"http://127.0.0.1:4173/api?t=a#f", "http", nullptr, "127.0.0.1", "4173", "/api", "t=a", "f"},
        {"HTTP://LocalHost", "HTTP", nullptr, "LocalHost", nullptr, "", nullptr, nullptr},
        {"http://127.1/", "http", nullptr, "127.1", nullptr, "/", nullptr, nullptr},
        {"http://[::1]:9/x", "http", nullptr, "[::1]", "9", "/x", nullptr, nullptr},
        {"http://u:p@h:1/", "http", "u:p", "h", "1", "/", nullptr, nullptr},
        {"http://@h/", "http", "", "h", nullptr, "/", nullptr, nullptr},
        {"http://a@b@h/", "http", "a@b", "h", nullptr, "/", nullptr, nullptr},
        {"http://h:/", "http", nullptr, "h", "", "/", nullptr, nullptr},
        {"http://h:065535/", "http", nullptr, "h", "065535", "/", nullptr, nullptr},
        {"http:///path", "http", nullptr, "", nullptr, "/path", nullptr, nullptr},
        {"http://h?#", "http", nullptr, "h", nullptr, "", "", ""},
        {"http://h/a#b?c", "http", nullptr, "h", nullptr, "/a", nullptr, "b?c"},
        {"svn+ssh.1-x://h", "svn+ssh.1-x", nullptr, "h", nullptr, "", nullptr, nullptr},
    };
    // This turns a null pointer into nullopt, so each optional part is compared with its presence
    // included.
    const auto optional = [](const char* text) { return text ? std::optional<QString>(text) : std::nullopt; };
    for (const auto& c : cases) {
        const auto address = WrittenAddress::read(QString::fromUtf8(c.text));
        // ASSERT ends the test here, because the dereferences below need an address.
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(address->scheme, c.scheme) << c.text;
        EXPECT_EQ(address->userInfo, optional(c.userInfo)) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, optional(c.port)) << c.text;
        EXPECT_EQ(address->path, c.path) << c.text;
        EXPECT_EQ(address->query, optional(c.query)) << c.text;
        EXPECT_EQ(address->fragment, optional(c.fragment)) << c.text;
    }
}

TEST(WrittenAddress, RefusesWhatIsNoAbsoluteAddress) {
    // The refusals include: no "//" after the scheme, a scheme that starts with a digit or holds a
    // space, an unclosed or trailing bracket, and a port that is not digits, is above 65535 or
    // comes twice. Path characters are refused too: space, non-ASCII, quote, braces, backslash,
    // no-break space and tab.
    for (const char* text :
         {"", "http:127.0.0.1", "127.0.0.1:4173", "://h", "1http://h", "ht tp://h", "http:/h", "http://[::1/",
          "http://[::1]x/", "http://h:port/", "http://h:65536/", "http://h:1:2/", "http://h/a b", "http://h/caf\u00e9",
          "http://h/\"", "http://h/{x}", "http://h/a\\b", "http://h/\u00a0", "http://h/\t"})
        EXPECT_FALSE(WrittenAddress::read(QString::fromUtf8(text))) << text;
}

TEST(WrittenAddress, FindsTheFirstQueryItemOfAName) {
    struct Case {
        const char* text;
        const char* value; // nullptr: absent
    };
    // Only the first matching item counts. A name matches after decoding ("%74" is t),
    // case-sensitively and exactly. An item with no '=', a bad escape or bytes that are not UTF-8
    // give nullopt. So does a bad name met before the match, but not one after it, and a query
    // inside the fragment is never seen.
    const Case cases[] = {
        {"http://h/?t=abc", "abc"},     {"http://h/?x=1&t=a%2Bb%2F&t=later", "a+b/"},
        {"http://h/?t=&t=later", ""},   {"http://h/?%74=percent-name", "percent-name"},
        {"http://h/?T=upper", nullptr}, {"http://h/?tt=1&at=2", nullptr},
        {"http://h/?t", nullptr},       {"http://h/?t=a%2", nullptr},
        {"http://h/?t=%ff", nullptr},   {"http://h/?%zz=1&t=a", nullptr},
        {"http://h/?t=a&%zz=1", "a"},   {"http://h/#?t=a", nullptr},
        {"http://h/", nullptr},         {"http://h/?t=caf%C3%A9", "caf\u00e9"},
    };
    for (const auto& c : cases) {
        const auto address = WrittenAddress::read(QString::fromUtf8(c.text));
        ASSERT_TRUE(address) << c.text;
        const auto value = address->firstQueryValue(u"t");
        EXPECT_EQ(value, c.value ? std::optional<QString>(QString::fromUtf8(c.value)) : std::nullopt) << c.text;
    }
}

} // namespace
} // namespace ombrix
