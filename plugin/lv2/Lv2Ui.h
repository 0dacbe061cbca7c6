#pragma once

// The plug-in's editor as an LV2 UI: the same editor every format opens, embedded
// in the host's window. It reaches the processor directly (instance-access), and
// keeps the host's controls in step with the panel through the ports.

#include "plugin/lv2/Lv2Instance.h"

#include <lv2/ui/ui.h>

namespace vantrel::lv2
{

/** The UI descriptor's functions, with the UI's URI. */
const LV2UI_Descriptor& uiDescriptor();

} // namespace vantrel::lv2
