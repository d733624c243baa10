/*
 * Checks the icon loaders of the trees and the menu, mainly through one table: Lists() pairs each
 * loader with indexes that must give a picture and indexes that must give a null icon. The first
 * three tests loop over that table and judge the pictures by their pixels, after Render() has
 * turned an icon into a 16 by 16 image. The last two work outside the table, on the icon cache and
 * on the path from a file ending through an image index to a picture.
 */
#include "trees/TreeImages.h"

#include "parsing/ParseModule.h"
#include "parsing/DisplayFormatting.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// An index in neither vector is not looked at by the table-driven tests, so a new picture is
// covered only once its index is added to used.
struct ImageList {
    const char* name;
    std::function<QIcon(int)> load;
    std::vector<int> used; // indexes the program shows
    std::vector<int> unknown; // indexes it never uses
};

std::vector<ImageList> Lists()
{
    return {
        {"tree",
         &TreeImage,
         {// folders, sections, the folder view's open and closed folder
          0, 1, 46, 47, 49, 50,
          // document kinds
          2, 3, 4, 5, 11, 12, 15, 22, 23, 24, 25, 26,
          // lifecycle states
          6, 8, 9, 10, 16, 17, 18, 21,
          // checksum verified / not verified
          19, 20,
          // sequences, study files, study-tagging-file leaf, cross-referenced leaf, plain text
          27, 28, 30, 51, 38, 52, 7,
          // regions (48 Croatia)
          39, 40, 41, 42, 44, 45, 48, 54, 55, 57, 58,
          // metadata
          53},
         {-1, 13, 14, 29, 31, 36, 43, 56, 59, 99, 100, 1000}},
        {"notes",
         &NotesImage,
         {4, 5, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
         {-1, 0, 1, 6, 9, 22, 26, 100}},
        {"notespane",
         &NotesPaneImage,
         {0, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29},
         {-1, 2, 4, 5, 24, 30, 100}},
        {"menu",
         &MenuImage,
         // a neutral item, "Expand All", properties and chronology, need attention, QC pass
         {0, 18, 23, 46, 47},
         {-1, 1, 17, 19, 22, 45, 48, 100}},
        {"module",
         &ModuleImage,
         // modules 1 to 5, each shown, hidden and partly shown
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         {-1, 15, 16, 100}},
    };
}

// One fixed pixel format for every picture lets the alpha be read the same way and two images be
// compared directly.
QImage Render(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

// A faint pixel counts as well: alpha 1 is enough, only alpha 0 is left out.
int OpaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++count;
    return count;
}

} // namespace

TEST(TreeImages, EveryUsedIndexRendersAVisible16PixelPicture)
{
    for (const ImageList& list : Lists()) {
        for (int index : list.used) {
            SCOPED_TRACE(std::string(list.name) + " " + std::to_string(index));
            const QIcon icon = list.load(index);
            ASSERT_FALSE(icon.isNull());
            const QImage image = Render(icon);
            // QIcon may hand back a smaller pixmap than asked for, so the size is checked before
            // the pixels are counted; 64 is a quarter of 16 times 16.
            ASSERT_EQ(image.size(), QSize(16, 16));
            // A drawn picture, not a stray dot: at least a quarter of the cell is covered.
            EXPECT_GE(OpaquePixels(image), 64);
        }
    }
}

TEST(TreeImages, UnknownIndexesGiveNullIcons)
{
    for (const ImageList& list : Lists()) {
        for (int index : list.unknown) {
            SCOPED_TRACE(std::string(list.name) + " " + std::to_string(index));
            EXPECT_TRUE(list.load(index).isNull());
            // Asking again (now from the cache) still answers null.
            EXPECT_TRUE(list.load(index).isNull());
        }
    }
}

TEST(TreeImages, PicturesOfOneListAreAllDifferent)
{
    for (const ImageList& list : Lists()) {
        std::vector<std::pair<int, QImage>> rendered;
        for (int index : list.used) rendered.emplace_back(index, Render(list.load(index)));
        // Since j starts after i, each pair is compared once: the 5 menu pictures make 10
        // comparisons.
        for (std::size_t i = 0; i < rendered.size(); ++i)
            for (std::size_t j = i + 1; j < rendered.size(); ++j)
                EXPECT_NE(rendered[i].second, rendered[j].second)
                    << list.name << " " << rendered[i].first << " and " << rendered[j].first << " look the same";
    }
}

TEST(TreeImages, RepeatedLookupsShareTheCachedIcon)
{
    // Equal cache keys mean that both icons share the same data, so the second call built nothing
    // new. The last check rules out a cache that ignores the index.
    EXPECT_EQ(TreeImage(2).cacheKey(), TreeImage(2).cacheKey());
    EXPECT_EQ(NotesImage(5).cacheKey(), NotesImage(5).cacheKey());
    EXPECT_NE(TreeImage(2).cacheKey(), TreeImage(3).cacheKey());
}

TEST(TreeImages, DocumentKindsOfEveryFileEndingHaveAPicture)
{
    const char* const urls[] = {
        "m1/us/cover.pdf", "a/B.PDF}", "x.doc",    "x.docx",     "x.rtf",    "index.xml",   "data.xpt",
        "prog.sas",        "pack.zip", "pack.rar", "readme.txt", "page.htm", "page.html",   "sheet.xls",
        "sheet.xlsx",      "img.jpg",  "img.jpeg", "img.gif",    "img.png",  "archive.tar", "noending",
    };
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(TreeImage(GetImageIndex(QString::fromLatin1(url))).isNull());
        EXPECT_FALSE(NotesImage(GetImageIndexForNotes(QString::fromLatin1(url))).isNull());
        // The notes index serves two lists, so it must be one that both of them draw. Index 4, for
        // example, would pass the line above but is unknown to the notes pane.
        EXPECT_FALSE(NotesPaneImage(GetImageIndexForNotes(QString::fromLatin1(url))).isNull());
    }
}
