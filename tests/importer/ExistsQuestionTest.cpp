/*
 * Checks the helpers behind the question of what to do when a target file already exists, and the
 * reading of a version string. They are plain functions from input to result, so no window is
 * opened: text width comes from a measuring function passed in, and a dialog's outcome is given as
 * its bare result number.
 */
#include "importer/ExistsQuestion.h"
#include "importer/FileExistsAnswer.h"
#include "importer/FileVersionText.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(ExistsQuestionTest, TargetPathStandsQuotedWhereThePlaceholderWas)
{
    // Only the placeholder is replaced; the spaces on both sides of it stay, so one ends the first
    // line and another starts the last.
    EXPECT_EQ(ComposeExistsQuestion("The file %s already exists.", "/p/a.jpg"),
              QStringLiteral("The file \n\"/p/a.jpg\"\n already exists."));
    // Without a placeholder the whole text follows the path.
    EXPECT_EQ(ComposeExistsQuestion("Replace it?", "/p/a.jpg"), QStringLiteral("\n\"/p/a.jpg\"\nReplace it?"));
}

TEST(ExistsQuestionTest, ShortenedPathKeepsTheTrailingFoldersThatFit)
{
    // One pixel per character.
    const auto measure = [](const QString &text) { return static_cast<int>(text.size()); };
    const QString path = QStringLiteral("/home/ann/Photos/2006/Summer/IMG_1.JPG");
    struct Case
    {
        int Width;
        const char *Expected;
    };
    // The whole path has 38 characters. At 37, "/.../ann/" and the rest would just fit, yet the
    // whole path comes back. At 36 that form is too long, so ann goes as well, leaving 33
    // characters; at 31 the result has 26, at 23 it has 21.
    const Case cases[] = {
        {100, "/home/ann/Photos/2006/Summer/IMG_1.JPG"}, // fits whole
        {37, "/home/ann/Photos/2006/Summer/IMG_1.JPG"},  // all but the top folder fit: whole path
        {36, "/.../Photos/2006/Summer/IMG_1.JPG"},
        {31, "/.../2006/Summer/IMG_1.JPG"},
        {23, "/.../Summer/IMG_1.JPG"},
        {3, "/.../IMG_1.JPG"}, // the name alone does not fit but still comes
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShortenPathToWidth(path, c.Width, measure), QString::fromUtf8(c.Expected)) << c.Width;
    EXPECT_EQ(ShortenPathToWidth("/IMG_1.JPG", 1, measure), QStringLiteral("/IMG_1.JPG"));
    // With a single folder, "/.../IMG_1.JPG" would be longer than the path itself, so nothing is
    // shortened.
    EXPECT_EQ(ShortenPathToWidth("/a/IMG_1.JPG", 1, measure), QStringLiteral("/a/IMG_1.JPG"));
}

TEST(ExistsQuestionTest, SmallPicturesAtPixelSizeLargeOnesFittedAndFlipped)
{
    const QRect box(0, 0, 265, 200);
    const TPreviewPlacement small = PlacePreview({200, 150}, {200, 150}, box, 2);
    // Centred in the box: (265 - 200) / 2 gives 32 after rounding down, and (200 - 150) / 2 gives
    // 25. The last argument is 2 here as well, but it causes no flip for a picture shown at its
    // own size.
    EXPECT_EQ(small.Rect, QRect(32, 25, 200, 150));
    EXPECT_FALSE(small.FlipVertical);

    const TPreviewPlacement large = PlacePreview({300, 225}, {4000, 3000}, box, 2);
    EXPECT_EQ(large.Rect.width(), 265);
    // The exact height is 265 * 225 / 300 = 198.75, so the tolerance leaves the rounding open.
    EXPECT_NEAR(large.Rect.height(), 199, 1);
    EXPECT_TRUE(large.FlipVertical);
    EXPECT_FALSE(large.FlipHorizontal);
    EXPECT_TRUE(PlacePreview({300, 225}, {4000, 3000}, box, 3).FlipHorizontal);
    EXPECT_TRUE(PlacePreview({}, {}, box, 1).Rect.isNull());
}

TEST(FileExistsAnswerTest, ModalResultsMapToAnswers)
{
    EXPECT_EQ(FileExistsAnswerFromResult(1), TFileExistsAnswer::Skip);
    EXPECT_EQ(FileExistsAnswerFromResult(8), TFileExistsAnswer::SkipAll);
    EXPECT_EQ(FileExistsAnswerFromResult(6), TFileExistsAnswer::Replace);
    EXPECT_EQ(FileExistsAnswerFromResult(10), TFileExistsAnswer::ReplaceAll);
    EXPECT_EQ(FileExistsAnswerFromResult(4), TFileExistsAnswer::Rename);
    EXPECT_EQ(FileExistsAnswerFromResult(3), TFileExistsAnswer::Stop);
    EXPECT_EQ(FileExistsAnswerFromResult(2), TFileExistsAnswer::Closed);
    EXPECT_EQ(FileExistsAnswerFromResult(0), TFileExistsAnswer::Closed);
    // A number without an answer of its own counts as closing the dialog, never as a permission to
    // replace.
    EXPECT_EQ(FileExistsAnswerFromResult(7), TFileExistsAnswer::Closed);
}

TEST(FileVersionTextTest, MajorAndMinorOrNothing)
{
    // A null second value means that no text may come back. "3.10" must keep its zero, so the
    // parts can't be treated as a decimal number, and 70000 is refused as a part although it is
    // all digits.
    const std::pair<const char *, const char *> cases[] = {{"1.2.0.0", "1.2"},
                                                           {"3.10", "3.10"},
                                                           {"1", nullptr},
                                                           {"", nullptr},
                                                           {"a.b.c", nullptr},
                                                           {"70000.1.0.0", nullptr},
                                                           {"Updated at run-time", nullptr}};
    for (const auto &[version, expected] : cases) {
        const std::optional<QString> text = GetFileVersionText(QString::fromUtf8(version));
        if (expected)
            EXPECT_EQ(text.value_or("none"), QString::fromUtf8(expected)) << version;
        else
            EXPECT_FALSE(text.has_value()) << version;
    }
    EXPECT_TRUE(GetFileVersionText().has_value());
}
