// The adjust column reaches the grade's fields by the names its controls carry.
#pragma once

#include "core/grade/grade.h"

#include <QString>

namespace app {

// The value of the field called `name`; 0 for a name that is not a field.
double grade_field(const grade::Grade& grade, const QString& name);
// Stores `value` into the field called `name` (whole fields take it truncated toward zero); other names are ignored.
void set_grade_field(grade::Grade& grade, const QString& name, double value);

}  // namespace app
