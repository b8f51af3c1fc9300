#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modes/apc/apcprocessor.h"
#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg::testing {

// Reference data with which the admitted patient care mode initialises, and
// small enough to read. The codes it knows (all upper case):
//
// Diagnoses (Core1 ICD -> DiagHRG unless said):
//   I219 -> EB10A, DiagHier 5, PBC1 -> 01A     K590 -> FD04D, DiagHier 2
//   R99X -> UZ01Z without an error code
//   E119 -> KB02K, DiagHier 3                  R69X / R688 / P070 / M796 -> UZ01Z
//                                                with UZ01 / UZ02 / UZ03 / UZ04
//   S720 -> HE11A, trauma (Core4 ICD) -> VA05Z T300 -> JD07Z, burns JB07Z refined
//   T309 burns UZ01Z with UZ15                   to JB03Z when T312 follows
//   A419 global exception WJ06A                B200 global exception UZ09Z
//   Z501, Z867: "PNCO"                          I10X: a plain secondary code
// Procedures (Core1 OPCS -> ProcHRG, ProcHier rank in brackets):
//   W371 -> HN12A (5)   K401 -> ED28A (4)   H221 -> FE20Z (2)   W461 -> HT12A (3)
//   X999 -> UZ01Z/UZ05 (1)   X998 -> UZ01Z/UZ06 (1)   X652 -> RD99Z (6)
//   W461 MTPH 5 (Core4 OPCS -> VA01Z), W462 MTPH 2 (no trauma trigger)
// Unbundling: X652 URad -> RD01A, U501 Urehab -> VC04Z, X401 URenal -> LE01A,
//   X997 Uassess -> UZ01Z/UZ06, X996 URadiot1 -> UZ01Z, K401+K402 UChem2 -> SB02Z
//   (K401 followed by K402 combines into K401+K402).
// Specialties: 950 UNPCC -> SD01A, 951 UNPCC -> UZ01Z, 315 USPC1 -> SD02A,
//   316 USPC1 -> UZ99; SPC3 -> SD03A when SPCDAYS is from 1 to 60.
// Qualifiers: Y534 (Approach), Z942 (Site).
void BuildApcReferenceData(ReferenceData& data);

// A valid episode: Id, age 40, sex 1, CLASSPAT 1, ADMISORC 19, ADMIMETH 11,
// DISDEST 19, DISMETH 1, EpiDur 3, specialties 300, PROCODET RXX, plus the
// given codes; `items` replace or add string items.
Episode MakeEpisode(
    std::string_view id, std::vector<std::string> diagnoses,
    std::vector<std::string> procedures = {},
    std::initializer_list<std::pair<std::string_view, std::string_view>> items = {});

// Gives the spell an Id and the episodes, reserving room first (as the
// request reader does, so pointers to episodes stay valid).
void FillSpell(Spell& spell, std::vector<Episode> episodes);

// "field:messageId" of each error, in order, for compact comparisons.
std::vector<std::string> ErrorKeys(const DataRecord& record);

// The mode initialised on the fixture's reference data.
class ApcModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildApcReferenceData(data);
    ASSERT_TRUE(apc.Init(data));
  }

  // Groups a spell of the given episodes.
  void Group(Spell& spell, std::vector<Episode> episodes) {
    FillSpell(spell, std::move(episodes));
    ASSERT_TRUE(apc.Process(spell));
  }

  // Groups a spell of the one episode and returns that episode.
  Episode& GroupOne(Spell& spell, Episode episode) {
    std::vector<Episode> episodes;
    episodes.push_back(std::move(episode));
    Group(spell, std::move(episodes));
    return spell.episodes.front();
  }

  ReferenceData data;
  APCProcessor apc;
};

}  // namespace hrg::testing
