#include "ui/model/form_scaling.h"

#include <cstdint>

#include "db/common/accrecord.h"
#include "platform/currency.h"

namespace form_scaling {

int MulDiv(int a, int b, int c)
{
    if (c == 0) return 0;
    const std::int64_t num = static_cast<std::int64_t>(a) * b;
    std::int64_t q = num / c;
    const std::int64_t r = num % c;
    // Halves and more of the divisor round away from zero.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c)) q += ((num < 0) != (c < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

namespace {

// Up to the next whole number when any fraction remains (amounts here are positive).
int RaiseToWhole(Currency v)
{
    const std::int64_t whole = v.TruncYen();
    return static_cast<int>(v.HasFraction() && v.Raw() > 0 ? whole + 1 : whole);
}

}  // namespace

ScalePlan PlanScaleFont(int userFontSize, int baseFontSize, int screenPpi)
{
    ScalePlan plan;
    plan.fromPpi = baseFontSize != 10 ? 96 : screenPpi;
    const int u = MulDiv(userFontSize, screenPpi, 96);
    const int b = MulDiv(baseFontSize, screenPpi, 96);
    plan.percent = b > 0 ? u * 100 / b : 100;
    // p × percent / 100 is exact in ten-thousandths; then raised to a whole number.
    const Currency n = Currency::FromRaw(static_cast<std::int64_t>(plan.fromPpi) * plan.percent * (Currency::Scale / 100));
    plan.toPpi = RaiseToWhole(n);
    return plan;
}

std::string RelabelMedical(const std::string& caption)
{
    std::string s = caption;
    for (const char* from : {"本・支店", "支店"}) {
        const std::string f = from;
        for (std::size_t p = s.find(f); p != std::string::npos; p = s.find(f, p + 6)) s.replace(p, f.size(), "施設");
    }
    return s;
}

GridColors ComputeGridColors(int mode)
{
    constexpr TColor grey = 0x808080;
    GridColors c{};
    c.FixedBackColor = SystemDef.ColHeaderColor;
    c.FixedBorderColor = grey;
    c.BackColor = SystemDef.ClientColor;
    c.OddRowBackColor = SystemDef.ClientColor;
    c.FocusBorderColor = SystemDef.ActiveColor;
    c.BorderColor = grey;
    c.ThruBorderColor = (EditionKind == 1 || EditionKind == 2) ? 0x246BFF : 0x008000;   // RGB(255,107,36), RGB(0,128,0)
    c.DisabledColor = grey;
    c.VoidAreaColor = 0x6D6D6D;   // the system's grey text colour
    if (mode != 1) {
        c.BackColor = SystemDef.ClientColor1;
        c.OddRowBackColor = SystemDef.ClientColor2;
    }
    return c;
}

}  // namespace form_scaling

int MonthToKikanCell(int month)
{
    if (month < 1 || month > 12) return 0;
    return month - 1 + (month - 1) / 3;
}
