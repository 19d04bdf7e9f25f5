/*
 * Checks the conversion between Unicode text and Windows-1252 bytes in both directions. FromAnsi
 * and ToAnsi must be inverse over all 256 bytes; beyond those characters ToAnsi substitutes
 * question marks, which IsAnsiRepresentable reveals beforehand. PathToAnsi raises an exception
 * instead, since a substituted character would name a different file.
 */
#include <gtest/gtest.h>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Exception.h"

namespace {

TEST(CodePageTest, EveryByteRoundTrips) {
    AnsiString all;
    // Windows-1252 leaves bytes 81, 8D, 8F, 90 and 9D undefined. They must round-trip too, so each
    // needs a character of its own.
    for (int byte = 0; byte < 256; ++byte) all.append(char(byte));

    const UnicodeString text = FromAnsi(all);

    EXPECT_EQ(text.size(), 256);
    EXPECT_TRUE(IsAnsiRepresentable(text));
    EXPECT_EQ(ToAnsi(text), all);
}

TEST(CodePageTest, CharactersMapToTheirWindows1252Bytes) {
    struct Case {
        const char* utf8;
        AnsiString ansi;
    };
    const Case cases[] = {
        {"€", "\x80"},
        {"‚ƒ„…†‡ˆ‰Š‹ŒŽ", "\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"},
        {"‘’“”•–—˜™š›œžŸ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
        {"Éléonore à Noël, 12,50 €", "\xC9l\xE9onore \xE0 No\xEBl, 12,50 \x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(ToAnsi(QString::fromUtf8(c.utf8)), c.ansi);
        EXPECT_EQ(FromAnsi(c.ansi), QString::fromUtf8(c.utf8));
    }
}

TEST(CodePageTest, UnrepresentableCharacterBecomesOneQuestionMark) {
    struct Case {
        UnicodeString text;
        AnsiString ansi;
    };
    const Case cases[] = {
        {QString::fromUtf8("a中b"), "a?b"},
        {QString::fromUtf8("😀"), "?"},  // one character, two UTF-16 units
        {QString::fromUtf8("x😀😀y"), "x??y"},
        {QString(QChar(0xD83D)) + "z", "?z"},  // a lone surrogate
        {QString(QChar(0xDE00)), "?"},
        {QString(QChar(0x0080)), "?"},  // byte 0x80 is the euro sign, not this control
        {QString::fromUtf8("Œ₤"), "\x8C?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi.toStdString());
        EXPECT_EQ(ToAnsi(c.text), c.ansi);
        // A question mark in the output could also come from the text itself, so the loss has to
        // be asked for separately.
        EXPECT_FALSE(IsAnsiRepresentable(c.text));
    }
}

TEST(CodePageTest, PathIsNeverNarrowedLossily) {
    // The literal is split after \xE9 because a hex escape swallows following hex digits, and the
    // next letter, a, is one.
    EXPECT_EQ(PathToAnsi(QString::fromUtf8("/home/léa/Devis été €.xml")),
              AnsiString("/home/l\xE9"
                         "a/Devis \xE9t\xE9 \x80.xml"));

    for (const char* path : {"/home/léa/報告.xml", "/tmp/😀.ini"}) {
        SCOPED_TRACE(path);
        try {
            PathToAnsi(QString::fromUtf8(path));
            ADD_FAILURE() << "path accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(path))) << e.Message().toStdString();
        }
    }
}

}  // namespace
