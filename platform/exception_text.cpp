/*
 * Names the exception being handled by rethrowing it; POCO's come first, being std::exceptions
 * too.
 */
#include "platform/exception_text.h"

#include <Poco/Exception.h>

#include <exception>

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const Poco::Exception& e) {
        return e.displayText();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
