/*
 * Reaches the members of grade::Grade by name through one table of member pointers, so reading and
 * writing share a single lookup. Both functions ask find for the entry and then follow whichever
 * of its two pointers is set.
 */
#include "grade_fields.h"

#include <QLatin1StringView>
#include <array>
#include <cmath>

namespace app {

namespace {

// An entry sets one pointer: whole for an int member, real for a double. The accessors test whole
// first and otherwise follow real unchecked, so an entry must never leave both null.
struct Field {
    QLatin1StringView name;
    int grade::Grade::*whole = nullptr;
    double grade::Grade::*real = nullptr;
};

using G = grade::Grade;
const std::array<Field, 15> FIELDS{{
    {QLatin1StringView("exposure"), &G::exposure},
    {QLatin1StringView("contrast"), &G::contrast},
    {QLatin1StringView("highlight"), &G::highlight},
    {QLatin1StringView("shadow"), &G::shadow},
    {QLatin1StringView("temp"), &G::temp},
    {QLatin1StringView("tint"), &G::tint},
    {QLatin1StringView("saturation"), &G::saturation},
    {QLatin1StringView("zoom"), &G::zoom},
    {QLatin1StringView("off_x"), &G::off_x},
    {QLatin1StringView("off_y"), &G::off_y},
    {QLatin1StringView("rotate"), &G::rotate},
    {QLatin1StringView("crop_l"), nullptr, &G::crop_l},
    {QLatin1StringView("crop_r"), nullptr, &G::crop_r},
    {QLatin1StringView("crop_t"), nullptr, &G::crop_t},
    {QLatin1StringView("crop_b"), nullptr, &G::crop_b},
}};

// Names match exactly, case included; null means no such field.
const Field* find(const QString& name)
{
    for (const Field& field : FIELDS)
        if (field.name == name)
            return &field;
    return nullptr;
}

}  // namespace

double grade_field(const grade::Grade& grade, const QString& name)
{
    const Field* field = find(name);
    if (!field)
        return 0.0;
    return field->whole ? double(grade.*(field->whole)) : grade.*(field->real);
}

void set_grade_field(grade::Grade& grade, const QString& name, double value)
{
    const Field* field = find(name);
    if (!field)
        return;
    // Every control stores whole numbers, the real crop fields included.
    const double whole = std::trunc(value);
    // So -3.7 is stored as -3 in an int field and as -3.0 in a crop field.
    if (field->whole)
        grade.*(field->whole) = int(whole);
    else
        grade.*(field->real) = whole;
}

}  // namespace app
