#pragma once

#include <array>
#include <string_view>

namespace tarvenor {

/// A romset name of cps2mame that MAME knows by another name.
struct RomsetRename {
    std::string_view old;
    std::string_view mame; ///< the name in MAME 0.251
};

/// The catalogue's romsets that MAME 0.251 renamed, matched by title, region and date against
/// `mame -listfull` and checked one by one. Where the catalogue's title and MAME's differ, the
/// comment says which MAME set was taken and why.
inline constexpr std::array<RomsetRename, 28> kRomsetRenames{{
    {"dd2e", "ddsomr2"},   // Shadow over Mystara (Euro 960209)
    {"ddtode", "ddtod"},   // Tower of Doom (Euro 940412)
    {"mhsa", "msha"},      // Marvel Super Heroes (Asia 951024)
    {"mvc", "mvscu"},      // Marvel Vs. Capcom (USA 980123)
    {"mvca", "mvscar1"},   // Marvel Vs. Capcom (Asia 980112)
    {"mvcj", "mvscj"},     // Marvel Vs. Capcom (Japan 980123)
    {"mvcjr1", "mvscjr1"}, // Marvel Vs. Capcom (Japan 980112)
    {"rm2j", "rockman2j"}, // Rockman 2 (Japan 960708)
    {"sfa3r1", "sfa3ur1"}, // Street Fighter Alpha 3 (USA 980629)
    // The catalogue dates this 950727 like sfze; as the first revision it is MAME's 950718 set.
    {"sfaer1", "sfar1"},
    // MAME has one Hispanic Street Fighter Zero 2 Alpha, dated 960813 (the catalogue: 951117).
    {"sfz2ah", "sfz2alh"},
    {"sfz2aj", "sfz2alj"},    // Street Fighter Zero 2 Alpha (Japan 960805)
    {"sfze", "sfa"},          // Street Fighter Alpha (Euro 950727)
    {"sfzer1", "sfar3"},      // Street Fighter Alpha (Euro 950605)
    {"slam2e", "ringdest"},   // Ring of Destruction: Slammasters II (Euro 940902)
    {"smbj", "smbomb"},       // Super Muscle Bomber (Japan 940831)
    {"smbjr1", "smbombr1"},   // Super Muscle Bomber (Japan 940808)
    {"smbomber", "smbombr1"}, // The International Blowout (Japan 940808), by the catalogue's date
    {"spf2x", "spf2xj"},      // Super Puzzle Fighter II X (Japan 960531)
    {"uece", "ecofghtr"},     // Eco Fighters (World 931203)
    // One token serves three titles of the Asian 940705 board; MAME calls it Darkstalkers.
    {"vampa", "dstlka"},
    {"vampe", "dstlk"},      // Darkstalkers (Euro): MAME's only European set, dated 940705
    {"vamu", "dstlku"},      // Darkstalkers (USA 940818)
    {"vamur1", "dstlkur1"},  // Darkstalkers (USA 940705)
    {"vsav2j", "vsav2"},     // Vampire Savior 2 (Japan 970913)
    {"vsave", "vsav"},       // Vampire Savior (Euro 970519)
    {"xmcotae", "xmcotar1"}, // X-Men: Children of the Atom (Euro 950105)
    {"xvse", "xmvsfr1"},     // X-Men Vs. Street Fighter (Euro 960910)
}};

/// The romset's MAME 0.251 name: renamed sets get their new name, others stay.
constexpr std::string_view mameSetName(std::string_view romset)
{
    for (const RomsetRename& rename : kRomsetRenames) {
        if (rename.old == romset)
            return rename.mame;
    }
    return romset;
}

} // namespace tarvenor
