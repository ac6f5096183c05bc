#include "printing/excel_edge_patterns.h"

#include "printing/ps_texts.h"

#include <array>

const hxResourceString shxMediumSolidEdgePattern{"shxMediumSolidEdgePattern", QStringLiteral("Medium Solid")};
const hxResourceString shxThickSolidEdgePattern{"shxThickSolidEdgePattern", QStringLiteral("Thick Solid")};
const hxResourceString shxDottedEdgePattern{"shxDottedEdgePattern", QStringLiteral("Dotted")};
const hxResourceString shxDashedEdgePattern{"shxDashedEdgePattern", QStringLiteral("Dashed")};
const hxResourceString shxDashDotDotEdgePattern{"shxDashDotDotEdgePattern", QStringLiteral("Dash Dot Dot")};
const hxResourceString shxDashDotEdgePattern{"shxDashDotEdgePattern", QStringLiteral("Dash Dot")};
const hxResourceString shxSlantedDashDotEdgePattern{"shxSlantedDashDotEdgePattern", QStringLiteral("Slanted Dash Dot")};
const hxResourceString shxMediumDashDotDotEdgePattern{"shxMediumDashDotDotEdgePattern", QStringLiteral("Medium Dash Dot Dot")};
const hxResourceString shxHairEdgePattern{"shxHairEdgePattern", QStringLiteral("Hair")};
const hxResourceString shxMediumDashDotEdgePattern{"shxMediumDashDotEdgePattern", QStringLiteral("Medium Dash Dot")};
const hxResourceString shxMediumDashedEdgePattern{"shxMediumDashedEdgePattern", QStringLiteral("Medium Dashed")};
const hxResourceString shxDoubleLineEdgePattern{"shxDoubleLineEdgePattern", QStringLiteral("Double Line")};

namespace {

struct TEdgeData {
  const hxResourceString* Name;  // nullptr: no display name
  int Thickness;
  int Period;
  int Height;
  std::array<std::uint32_t, 5> Masks;
};

// The dashed kinds run as the sheet's own border lines paint (bit x = pixel x from the band's start):
// dashed XXX- and dash-dot-dot XXX---XXX---XXXXXX, as the screen's brushes have them.
constexpr std::uint32_t DashDotDot = 0x0003F1C7;
constexpr std::uint32_t DashDot = 0x00007FC7;

QString NameOf(const TEdgeData& AData) { return AData.Name ? hxCoreLoadLocalizedResString(*AData.Name) : QString(); }

// Row AIndex of the mask; only the period's low bits count.
std::uint32_t BitsOf(const TEdgeData& AData, int AIndex)
{
  if (AIndex < 0 || AIndex >= AData.Height) return 0;
  const std::uint32_t mask = AData.Masks[size_t(AIndex)];
  return AData.Period >= 32 ? mask : mask & ((1u << AData.Period) - 1);
}

}  // namespace

// What every kind answers from its data; the two macros below add how it inherits.
#define HX_DEFINE_PS_EDGE_PATTERN_DATA(AClass, ...)                                                      \
  namespace {                                                                                              \
  const TEdgeData& Data##AClass()                                                                          \
  {                                                                                                        \
    static const TEdgeData data = __VA_ARGS__;                                                             \
    return data;                                                                                           \
  }                                                                                                        \
  }                                                                                                        \
  const AClass* AClass::Instance()                                                                         \
  {                                                                                                        \
    static const AClass instance;                                                                          \
    return &instance;                                                                                      \
  }                                                                                                        \
  QString AClass::ClassName() const { return QStringLiteral(#AClass); }                                    \
  QString AClass::Name() const { return NameOf(Data##AClass()); }                                          \
  int AClass::Thickness() const { return Data##AClass().Thickness; }                                       \
  QSize AClass::Size() const { return QSize(Data##AClass().Period, Data##AClass().Height); }              \
  std::uint32_t AClass::Bits(int AIndex) const { return BitsOf(Data##AClass(), AIndex); }

#define HX_DEFINE_PS_EDGE_PATTERN(AClass, AParent, ...)                                                   \
  HX_DEFINE_PS_EDGE_PATTERN_DATA(AClass, __VA_ARGS__)                                                      \
  bool AClass::InheritsFrom(const ThxPSEdgePattern* AAncestor) const                                       \
  {                                                                                                        \
    return AAncestor == this || AParent::InheritsFrom(AAncestor) || AAncestor == AParent::Instance();     \
  }

// Kinds that derive from the edge pattern base directly.
#define HX_DEFINE_PS_EDGE_PATTERN_ROOT(AClass, ...)                                                       \
  HX_DEFINE_PS_EDGE_PATTERN_DATA(AClass, __VA_ARGS__)                                                      \
  bool AClass::InheritsFrom(const ThxPSEdgePattern* AAncestor) const { return AAncestor == this; }

HX_DEFINE_PS_EDGE_PATTERN(ThxPSMediumSolidEdgePattern, ThxPSSolidEdgePattern, {&shxMediumSolidEdgePattern, 2, 1, 2, {~0u, ~0u}})
HX_DEFINE_PS_EDGE_PATTERN(ThxPSThickSolidEdgePattern, ThxPSSolidEdgePattern, {&shxThickSolidEdgePattern, 3, 1, 3, {~0u, ~0u, ~0u}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSDottedEdgePattern, {&shxDottedEdgePattern, 1, 8, 1, {0x33333333}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSDashedEdgePattern, {&shxDashedEdgePattern, 1, 4, 1, {0x0000000E}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSDashDotDotEdgePattern, {&shxDashDotDotEdgePattern, 1, 18, 1, {DashDotDot}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSDashDotEdgePattern, {&shxDashDotEdgePattern, 1, 18, 1, {DashDot}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSSlantedDashDotEdgePattern, {&shxSlantedDashDotEdgePattern, 2, 18, 2, {0xFFFFEFFE, 0xFFFCF3FF}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSMediumDashDotDotEdgePattern, {&shxMediumDashDotDotEdgePattern, 2, 18, 2, {DashDotDot, DashDotDot}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSHairEdgePattern, {&shxHairEdgePattern, 1, 8, 1, {0x55555555}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSMediumDashDotEdgePattern, {&shxMediumDashDotEdgePattern, 2, 18, 2, {DashDot, DashDot}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSMediumDashedEdgePattern, {&shxMediumDashedEdgePattern, 2, 12, 2, {0xFFFFF1FF, 0xFFFFF1FF}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSDoubleLineSolidEdgePattern, {&shxDoubleLineEdgePattern, 3, 8, 3, {0xFFFFFFFF, 0, 0xFFFFFFFF}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSDoubleWaveEdgePattern, {nullptr, 5, 4, 5, {17, 10, 21, 10, 4}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSHeavyWaveEdgePattern, {nullptr, 5, 4, 5, {17, 27, 255, 14, 4}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSWaveEdgePattern, {nullptr, 3, 4, 4, {2, 5, 8, 0}})
HX_DEFINE_PS_EDGE_PATTERN_ROOT(ThxPSLongDashedEdgePattern, {nullptr, 1, 24, 1, {0x0000FFFF}})
HX_DEFINE_PS_EDGE_PATTERN(ThxPSThickLongDashedEdgePattern, ThxPSLongDashedEdgePattern, {nullptr, 2, 24, 2, {0x0000FFFF, 0x0000FFFF}})

const std::vector<TThxPSEdgePatternClass>& hxExcelEdgePatterns()
{
  static const std::vector<TThxPSEdgePatternClass> patterns = {
    ThxPSMediumSolidEdgePattern::Instance(), ThxPSThickSolidEdgePattern::Instance(),
    ThxPSDottedEdgePattern::Instance(), ThxPSDashedEdgePattern::Instance(),
    ThxPSDashDotDotEdgePattern::Instance(), ThxPSDashDotEdgePattern::Instance(),
    ThxPSSlantedDashDotEdgePattern::Instance(), ThxPSMediumDashDotDotEdgePattern::Instance(),
    ThxPSHairEdgePattern::Instance(), ThxPSMediumDashDotEdgePattern::Instance(),
    ThxPSMediumDashedEdgePattern::Instance(), ThxPSDoubleLineSolidEdgePattern::Instance(),
    ThxPSDoubleWaveEdgePattern::Instance(), ThxPSHeavyWaveEdgePattern::Instance(),
    ThxPSWaveEdgePattern::Instance(), ThxPSLongDashedEdgePattern::Instance(),
    ThxPSThickLongDashedEdgePattern::Instance()};
  return patterns;
}

void RegisterExcelEdgePatterns()
{
  for (TThxPSEdgePatternClass pattern : hxExcelEdgePatterns()) hxPSEdgePatternsRepository().Register(pattern);
}

void UnregisterExcelEdgePatterns()
{
  const auto& patterns = hxExcelEdgePatterns();
  for (auto it = patterns.rbegin(); it != patterns.rend(); ++it) hxPSEdgePatternsRepository().Unregister(*it);
}

void hxAddExcelEdgePatternTexts(ThxProductResourceStrings& AProduct)
{
  for (const hxResourceString* text :
       {&shxMediumSolidEdgePattern, &shxThickSolidEdgePattern, &shxDottedEdgePattern, &shxDashedEdgePattern,
        &shxDashDotDotEdgePattern, &shxDashDotEdgePattern, &shxSlantedDashDotEdgePattern,
        &shxMediumDashDotDotEdgePattern, &shxHairEdgePattern, &shxMediumDashDotEdgePattern,
        &shxMediumDashedEdgePattern, &shxDoubleLineEdgePattern})
    AProduct.Add(text);
}
