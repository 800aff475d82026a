// Help pages: every dialog's context number opens a page that has its anchor.
#include <gtest/gtest.h>

#include <QFile>

#include "gui/window/Help.h"

namespace {

using orv::gui::Help;

TEST(Help, EveryContextOpensItsPageAtItsAnchor) {
    std::vector<QUrl> opened;
    // The opener is replaced by one that records each URL and reports success, so no browser is
    // started; the previous opener is put back at the end.
    const Help::Opener previous = Help::setOpener([&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    ASSERT_FALSE(Help::folder().isEmpty());

    for (int context :
         {150, 170, 180, 240, 250, 260, 350, 370, 410, 440, 450, 480, 500, 510, 520, 540}) {
        SCOPED_TRACE(context);
        ASSERT_TRUE(Help::open(context));
        const QUrl& u = opened.back();
        // Each context must give a URL whose fragment is context-N and a local page that contains
        // an element with that id, so the anchor really exists in the page.
        EXPECT_EQ(u.fragment(), QString("context-%1").arg(context));
        QFile page(u.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << u.toLocalFile().toStdString();
        EXPECT_TRUE(page.readAll().contains(QString("id=\"context-%1\"").arg(context).toUtf8()));
    }
    EXPECT_EQ(Help::url(250).fileName(), "keymap.html");

    // The contents page is index.html and opens without a fragment.
    ASSERT_TRUE(Help::openContents());
    EXPECT_EQ(opened.back().fileName(), "index.html");
    EXPECT_TRUE(opened.back().fragment().isEmpty());
    Help::setOpener(previous);
}

}  // namespace
