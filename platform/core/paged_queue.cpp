#include "platform/core/paged_queue.h"

#include <algorithm>

hxPagedTexts::TText hxPagedTexts::Store(QStringView AText, QChar APrefix)
{
  const bool prefix = !APrefix.isNull();
  const std::size_t count = std::size_t(AText.size()) + (prefix ? 1 : 0);
  // Room for UTF-16, at an even offset.
  FUsed += FUsed % 2;
  if (FPages.empty() || FSize - FUsed < 2 * count) {
    FSize = std::max(PageBytes, 2 * count);
    FPages.emplace_back(FSize);
    FUsed = 0;
  }
  char* target = reinterpret_cast<char*>(FPages.back().Data()) + FUsed;
  const char16_t* chars = AText.utf16();
  // Written as Latin-1 in the one pass that looks at the characters (nearly every formula text is
  // one), and again as UTF-16 over it when one was not.
  char* latin1 = target;
  if (prefix) *latin1++ = char(APrefix.unicode());
  char16_t bits = prefix ? APrefix.unicode() : 0;  // above 0xFF when a character is outside Latin-1
  for (qsizetype i = 0; i < AText.size(); ++i) {
    latin1[i] = char(chars[i]);
    bits |= chars[i];
  }
  TText result{target, int(count), bits > 0xFF};
  if (result.Wide) {
    auto* utf16 = reinterpret_cast<char16_t*>(target);
    if (prefix) *utf16++ = APrefix.unicode();
    std::copy(chars, chars + AText.size(), utf16);
  }
  FUsed += result.Wide ? 2 * count : count;
  return result;
}

QString hxPagedTexts::Text(const TText& AText)
{
  if (!AText.Data) return QString();
  if (AText.Wide) return QString(reinterpret_cast<const QChar*>(AText.Data), AText.Size);
  return QString::fromLatin1(AText.Data, AText.Size);
}

void hxPagedTexts::ReleaseBefore(const TText& AText) noexcept
{
  if (!AText.Data) return;
  std::size_t page = FReleasedPages;
  const auto holds = [&](std::size_t APage) {
    const char* start = reinterpret_cast<const char*>(FPages[APage].Data());
    return AText.Data >= start && AText.Data < start + FPages[APage].Size();
  };
  while (page < FPages.size() && !holds(page)) ++page;
  if (page == FPages.size()) return;
  for (; FReleasedPages < page; ++FReleasedPages) FPages[FReleasedPages].Reset();
}

void hxPagedTexts::Clear() noexcept
{
  FPages.clear();
  FUsed = FSize = 0;
  FReleasedPages = 0;
}
