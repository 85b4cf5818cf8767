// script_fuzz.cpp - fuzz target of the mission script's loader: each input is a script and its
// dialogue database (two fields: a part, then the rest), loaded as world\case.scr without the
// syntax check, then checked, and every statement skipped as the conditional statements do. A
// refused database stops with its report (the end of that input); boxes are answered with
// Escape.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "actors/script.h"
#include "platform/headless.h"
#include "tests/actors/scripttest.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/textdamage.h"

namespace {

constexpr int ESCAPE_KEY = 1;

void pressEscape(uint32_t, void*) {
    plat::headless::injectKey(ESCAPE_KEY, true);
    plat::headless::injectKey(ESCAPE_KEY, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::CInput input(data, size);
    fuzz::putFile("world/case.scr", input.part());
    fuzz::putFile("world/case.txt", input.rest());
    auto* world = new scripttest::CScriptWorld();
    fuzz::runInput(
        [] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEscape, nullptr);
            fuzz::CToolkit toolkit;
            if (!gScript.load("case.scr", 1)) return;
            int line = -1;
            const char* error = gScript.syntaxCheck(&line);
            if (error && (line < 0 || line >= gScript.text.getCount())) std::abort();
            for (int i = 0; i < gScript.statementCount(); ++i) {
                const int next = gScript.skipStatement(i, i & 1);
                if (next != -1 && (next <= i || next > gScript.statementCount())) std::abort();
            }
            gScript.release();
        },
        // A stop released the text's blocks: the list lets go of them without freeing.
        [] { new (&gScript.text) CStrList(); });
    plat::headless::setFrameHook(nullptr, nullptr);
    delete world;
    return 0;
}

// A script of every kind of statement with its database, an empty one, and one with CRLF ends.
std::vector<std::string> fuzzSeeds() {
    const std::string script =
        ":initSection\nsetSayTimeOverride(1)\n:initSectionEnd\nif(isDead(bob))\n{\n"
        "  say(bob, 2.5, Hello, you)   // greeting\n}\nelse\n  dbSay(hello1)\ngosub sub\n"
        "letterBox(true)\nwait(0.5)\nwaitFor(TRUE)\nswitchCamera(cam1, 3)\nwalkTo(bob, joe, 1)\n"
        "incCounter(n)\nraise(A; B)\nsyntaxCheckOff\nnonsense\nsyntaxCheckOn\nend\n:sub\n"
        "display(hi)\nreturn\n";
    const std::string database = "hello1, stranger, Hi there\nhello2, bob, Yes, sir\n";
    const std::string crlf = textdamage::withCrlf(script);
    return {fuzz::COutput().part(script).rest(database).bytes(),
            fuzz::COutput().part("").rest("").bytes(), fuzz::COutput().part(crlf).rest("").bytes()};
}
