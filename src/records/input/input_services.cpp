/*
 * Keeps one shared set of approval callbacks, created on first use.
 */
#include "input_services.h"

namespace mdlDoc {

InputServicesRecord& InputServices() {
    static InputServicesRecord services;
    return services;
}

} // namespace mdlDoc
