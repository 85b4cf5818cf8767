// triggerblock.h - shared by the trigger actor's tests and the actor block fuzz target: the block
// of a trigger named "t1" as a file of a given class version holds it, written by hand from the
// version's rules (a hero trigger of size 4 x 6 x 8 unless who says otherwise).
#pragma once

#include <string>

namespace triggerblock {

// The block of the version (2..11) for the who-triggers kind.
inline std::string block(int version, int who = 0) {
    std::string text = "{ CTrigger \"t1\"\n\t0,0,0,0    // location\n\t0,0,0    // orient\n"
                       "\t0    // wasCreated\n\t1    // createProb\n\t\"\"    // createEvent\n"
                       "\t0    // triggerState\n\t4,6,8    // triggerSize\n\t2    // triggerType\n"
                       "\t\"doorOpen\"    // onName\n\t\"none\"    // offName\n";
    const std::string kind = "\t" + std::to_string(who) + "    // whoTriggers\n";
    if (version >= 7) {
        text += kind + "\t\"guard*\"    // actorTriggerName\n\t\"CEnemy\"    // actorTriggerTypes\n"
                       "\t0.5    // lightMin\n\t0.75    // lightMax\n\t3    // laserType\n"
                       "\t40    // hitPoints\n\t1    // pressurePlate\n";
        if (version >= 8) text += "\t33    // testRadius\n";
        if (version >= 9) text += "\t0    // autoAimAtMe\n";
        if (version >= 10) text += "\t1    // shape\n";
        if (version >= 11) text += "\t\"zomb?e*\"    // damageActorWildcard\n";
    } else {
        text += kind + "\t\"guard*\"    // actorTriggerName\n";
        if (version >= 3) text += "\t0.5    // lightMin\n\t0.75    // lightMax\n";
        if (version >= 4 && who == 5) text += "\t3    // laserType\n";
        if (version >= 5 && who == 1) text += "\t\"CEnemy\"    // actorTriggerTypes\n";
        if (version >= 5 && who == 7) text += "\t40    // hitPoints\n";
        if (version >= 6) text += "\t1    // pressurePlate\n";
    }
    return text + "} CTrigger \"t1\"\n";
}

} // namespace triggerblock
