#include "app/frontend.h"

#if REVDUEL_FRONTEND_MODULE
#include <dlfcn.h>

#include <filesystem>
#endif

namespace rd {

namespace {

#if REVDUEL_FRONTEND_MODULE
/// The module's file: beside the program, wherever it was started from.
std::string modulePath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string name = REVDUEL_FRONTEND_MODULE_NAME;
    return error ? name : (self.parent_path() / name).string();
}

desk::FrontEndEntry loadEntry(std::string& why) {
    const std::string path = modulePath();
    // Every symbol bound now: a module that does not fit the program fails
    // here, with the name of what is missing, not in the middle of a frame.
    // It stays loaded for the process: its objects and the driver's live to
    // the end.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        const char* error = dlerror();
        why = "the desktop front end cannot be loaded (" + std::string(error ? error : path) + ")";
        return nullptr;
    }
    auto entry = reinterpret_cast<desk::FrontEndEntry>(dlsym(module, desk::kFrontEndEntry));
    if (!entry) why = "the desktop front end " + path + " has no entry " + desk::kFrontEndEntry;
    return entry;
}
#else
desk::FrontEndEntry loadEntry(std::string&) { return &desk::revduel_desktop_front_end; }
#endif

}  // namespace

desk::FrontEnd* FrontEndLoader::get(std::string& why) {
    if (!tried_) {
        tried_ = true;
        if (const desk::FrontEndEntry entry = loadEntry(why_))
            frontEnd_.reset(entry(width_, height_, renderScale_, observer_));
    }
    if (!frontEnd_) why = why_;
    return frontEnd_.get();
}

}  // namespace rd
