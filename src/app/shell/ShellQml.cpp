/*
 * Runs the Tarrow.Shell registration function once; a function-local static makes repeat calls do
 * nothing.
 */
#include "app/shell/ShellQml.h"

#include <QtGlobal>

void qml_register_types_Tarrow_Shell();

namespace tarrow {

void registerShellQmlTypes()
{
    static const bool registered = (qml_register_types_Tarrow_Shell(), true);
    Q_UNUSED(registered);
}

} // namespace tarrow
