/*
 * Names each power event for the diagnostic lines and tells resume events apart from suspend and
 * standby.
 */
#include "ui/runtime/PowerSource.h"

namespace quorix {

std::string_view PowerEventName(PowerEvent event) {
    switch (event) {
        case PowerEvent::Suspend:
            return "PBT_APMSUSPEND";
        case PowerEvent::Standby:
            return "PBT_APMSTANDBY";
        case PowerEvent::ResumeCritical:
            return "PBT_APMRESUMECRITICAL";
        case PowerEvent::ResumeSuspend:
            return "PBT_APMRESUMESUSPEND";
        case PowerEvent::ResumeStandby:
            return "PBT_APMRESUMESTANDBY";
    }
    // Reached only for a value that matches none of the enumerators.
    return "PBT_UNKNOWN";
}

bool IsResume(PowerEvent event) {
    return event == PowerEvent::ResumeCritical || event == PowerEvent::ResumeSuspend ||
           event == PowerEvent::ResumeStandby;
}

}  // namespace quorix
