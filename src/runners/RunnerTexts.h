#pragma once

#include <QCoreApplication>

namespace Runner {

// The context the runners' texts (refusals, what Launch Settings says of a
// start) are translated in.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(Runner)
};

} // namespace Runner
