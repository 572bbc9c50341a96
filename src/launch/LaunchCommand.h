#pragma once

#include <QCoreApplication>

// The launch command's texts, in a context of their own in the translations.
class LaunchCommand {
    Q_DECLARE_TR_FUNCTIONS(LaunchCommand)
};
