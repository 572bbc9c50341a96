/*
 * Holds the one installed Dialogs in a global pointer; msgBox forwards to it, titled with the
 * product name.
 */
#include "document/Dialogs.h"

#include "Product.h"

namespace {
Dialogs *g_dialogs = nullptr;
}

Dialogs &dialogs()
{
    // setDialogs must run first; Q_ASSERT_X checks this only in debug builds.
    Q_ASSERT_X(g_dialogs, "dialogs", "no Dialogs installed");
    return *g_dialogs;
}

void setDialogs(Dialogs *d)
{
    g_dialogs = d;
}

Dialogs::Answer msgBox(const QString &text, Dialogs::Style style)
{
    return dialogs().msgBox(text, style, QString::fromUtf8(Product::name));
}
