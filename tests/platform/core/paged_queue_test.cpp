#include "platform/core/paged_queue.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Texts as a reader queues them: each reads back as stored (Latin-1 or not, with or without the
// prefix, longer than a page), and giving back the pages before a text keeps it and every later
// one whole (a page given back is unmapped: reading it would crash).
TEST(PagedQueue, TextsReadBackAsStoredAfterTheEarlierPagesAreGivenBack)
{
  const QString longText = QStringLiteral("=SUM(A1:B2)+").repeated(20000);  // more than a page
  struct TCase {
    QString Text;
    QChar Prefix;
    QString Expected;
  };
  const std::vector<TCase> cases = {
    {QStringLiteral("A1*2"), QChar(u'='), QStringLiteral("=A1*2")},
    {QStringLiteral("=\u00e9t\u00e9&\"\u00fc\""), QChar(), QStringLiteral("=\u00e9t\u00e9&\"\u00fc\"")},  // Latin-1
    {QStringLiteral("\"\u65e5\u672c\"&A1"), QChar(u'='), QStringLiteral("=\"\u65e5\u672c\"&A1")},        // UTF-16
    {QString(), QChar(), QString()},
    {longText, QChar(), longText},
    {QStringLiteral("B2"), QChar(u'='), QStringLiteral("=B2")},
  };
  hxPagedTexts texts;
  std::vector<hxPagedTexts::TText> stored;
  // Enough texts to fill several pages, the cases among them.
  for (int round = 0; round < 3; ++round)
    for (const TCase& c : cases) stored.push_back(texts.Store(c.Text, c.Prefix));
  for (std::size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    texts.ReleaseBefore(stored[i]);
    for (std::size_t j = i; j < stored.size(); ++j) EXPECT_EQ(hxPagedTexts::Text(stored[j]), cases[j % cases.size()].Expected);
  }
  EXPECT_EQ(stored[2].Wide, true);
  EXPECT_EQ(stored[1].Wide, false);
  texts.Clear();
  EXPECT_EQ(hxPagedTexts::Text(texts.Store(QStringLiteral("C3"), QChar(u'='))), QStringLiteral("=C3"));
}

// Items that own memory are destroyed once, whether their page is given back or the queue is
// cleared or destroyed (the leak check and the address sanitizer see the rest).
TEST(PagedQueue, ItemsAreDestroyedOnceWhenTheirPagesGoBackOrTheQueueEnds)
{
  struct TItem {
    std::shared_ptr<int> Counted;
    QString Text;
  };
  const auto counter = std::make_shared<int>(0);
  {
    hxPagedQueue<TItem, 8> queue;
    for (int i = 0; i < 30; ++i) queue.Emplace(counter, QString::number(i));
    EXPECT_EQ(counter.use_count(), 31);
    queue.ReleaseBefore(20);  // pages 0 and 1; page 2 holds items 16 to 23
    EXPECT_EQ(queue.FirstKept(), 16u);
    EXPECT_EQ(counter.use_count(), 31 - 16);
    for (std::size_t i = queue.FirstKept(); i < queue.Size(); ++i) EXPECT_EQ(queue[i].Text, QString::number(int(i)));
    queue.ReleaseBefore(10);  // nothing more
    EXPECT_EQ(counter.use_count(), 31 - 16);
  }
  EXPECT_EQ(counter.use_count(), 1);
  hxPagedQueue<TItem, 8> queue;
  queue.Emplace(counter, QStringLiteral("x"));
  queue.Clear();
  EXPECT_EQ(counter.use_count(), 1);
  EXPECT_TRUE(queue.Empty());
}
