#pragma once

#include "core/common/result.h"

namespace tq::smtemplates {

enum class TemplateError {
  kUnsupportedLayout,  // the geometry cannot carry the standard FAT12 layout
  kWriteFailed,        // a template file could not be written
};

template <class T>
using TemplateResult = Result<T, TemplateError>;
using TemplateStatus = Status<TemplateError>;

}  // namespace tq::smtemplates
