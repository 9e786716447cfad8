/*
 * Keeps one error object per thread, made at first use.
 */
#include "vb_error.h"

namespace vb {

ErrObject& Err() {
    thread_local ErrObject err;
    return err;
}

} // namespace vb
