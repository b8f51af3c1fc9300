/*
 * Builds reproducible grouping requests as JSON text from the codes of a generated data set.
 * MakeRequests draws a length for each request and hands it to one RequestMaker, whose Make fills
 * Records for the spell and its episodes according to the mode, and Write turns them into text.
 * The maker's generator runs on from one request to the next, so adding, removing or reordering a
 * draw changes the rest of the set for the same seed.
 */
#include "bench/requests.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace hrg::bench {
namespace {

// One episode (or the spell level) as the request writes it.
struct Record {
  // Pairs in a vector rather than a map: members are written in the order they were set, and
  // setting a name twice writes it twice.
  std::vector<std::pair<std::string, std::string>> items;
  std::vector<std::pair<std::string, std::vector<std::string>>> arrays;

  void Set(std::string name, std::string value) {
    items.emplace_back(std::move(name), std::move(value));
  }
  void SetArray(std::string name, std::vector<std::string> values) {
    arrays.emplace_back(std::move(name), std::move(values));
  }
};

// Nothing is escaped, so the text must hold no quotes, backslashes or control characters.
void AppendString(std::string& out, std::string_view text) {
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

void AppendMembers(std::string& out, const Record& record) {
  // The flag spans both loops, so a comma also separates the last item from the first array. An
  // empty record writes nothing.
  bool first = true;
  for (const auto& [name, value] : record.items) {
    if (!first) out.push_back(',');
    first = false;
    AppendString(out, name);
    out.push_back(':');
    AppendString(out, value);
  }
  for (const auto& [name, values] : record.arrays) {
    if (!first) out.push_back(',');
    first = false;
    AppendString(out, name);
    out.append(":[");
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) out.push_back(',');
      AppendString(out, values[i]);
    }
    out.push_back(']');
  }
}

std::string Write(const std::string& mode, const Record& spell,
                  const std::vector<Record>& episodes) {
  std::string out = "{\"Group\":";
  AppendString(out, mode);
  out.append(",\"Spell\":{");
  AppendMembers(out, spell);
  // AppendMembers leaves no trailing comma, so one is added before "Episodes", but only if the
  // spell wrote something; otherwise the object would start with a comma.
  if (!spell.items.empty() || !spell.arrays.empty()) out.push_back(',');
  out.append("\"Episodes\":[");
  for (size_t i = 0; i < episodes.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('{');
    AppendMembers(out, episodes[i]);
    out.push_back('}');
  }
  out.append("]}}");
  return out;
}

// Days since 1970-01-01 and back, for consecutive calendar dates.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is taken to start on 1 March, so January and February belong to the year before and a
  // leap day comes last, where it shifts no other month.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are moved down first to get the floor.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0; five months from March span 153 days. For 1 April this is
  // (153 * 1 + 2) / 5 + 1 - 1 = 31, the length of March.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 2022-04-01, era 5 and doe 8066 give 730485 + 8066 - 719468 = 19083.
  return era * 146097 + doe - 719468;
}

// Reverses DaysFromCivil and writes year, month and day without separators: 19083 gives era 5, doe
// 8066, yoe 22, doy 31 and mp 1, hence "20220401".
std::string DateText(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  // Takes the leap days out of doe first, so that dividing by 365 gives the right year even on the
  // last day of a leap year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  const int64_t y = yoe + era * 400 + (m <= 2);
  char text[48];
  snprintf(text, sizeof(text), "%04lld%02lld%02lld", static_cast<long long>(y),
           static_cast<long long>(m), static_cast<long long>(d));
  return text;
}

class RequestMaker {
 public:
  RequestMaker(const CodeUniverse& codes, uint64_t seed) : codes_(codes), random_(seed) {}

  std::string Make(const std::string& mode, int episodes, size_t serial);

 private:
  // The item must be a key of validValues with at least one value: the result of find is used
  // unchecked, and Pick divides by the list's size.
  const std::string& Valid(std::string_view item) {
    return random_.Pick(codes_.validValues.find(item)->second);
  }
  // Mostly small counts, now and then up to `most`.
  int Count(int least, int typical, int most) {
    // The rarer branch also starts at `least`, so it can still give a small count. With 1, 6 and
    // 20, a count above 6 comes up in 15% * 14/20, about one call in ten.
    if (random_.Chance(85)) return static_cast<int>(random_.Between(least, typical));
    return static_cast<int>(random_.Between(least, most));
  }
  std::vector<std::string> Diagnoses(int least, int typical, int most);
  std::vector<std::string> Procedures(int least, int typical, int most);
  Record AdmittedEpisode(const Record& patient, int number);
  Record Attendance();
  Record CriticalCarePeriod();
  Record RenalEpisode();
  Record Consultation();
  std::vector<Record> CareDays(bool neonatal, int days);

  const CodeUniverse& codes_;
  SeededRandom random_;
};

std::vector<std::string> RequestMaker::Diagnoses(int least, int typical, int most) {
  std::vector<std::string> codes;
  // Codes are drawn independently, so one may occur twice in the same list.
  for (int i = 0, n = Count(least, typical, most); i < n; ++i) {
    codes.push_back(random_.Pick(codes_.diagnoses));
  }
  return codes;
}

// Main procedure codes, some followed by an approach or site code.
std::vector<std::string> RequestMaker::Procedures(int least, int typical, int most) {
  std::vector<std::string> codes;
  const int n = Count(least, typical, most);
  // Counts entries rather than main codes, because a qualifier takes up a place of its own.
  while (static_cast<int>(codes.size()) < n) {
    codes.push_back(random_.Pick(codes_.procedures));
    // Checks for room again before adding a qualifier, or the list could end one over n. With n =
    // 1 the result is a lone main code.
    if (static_cast<int>(codes.size()) < n && random_.Chance(25)) {
      codes.push_back(random_.Pick(random_.Chance(40) ? codes_.approachCodes : codes_.siteCodes));
    }
  }
  return codes;
}

Record RequestMaker::AdmittedEpisode(const Record& patient, int number) {
  // Starting from a copy keeps the patient's age, sex and admission details the same in each
  // episode of the spell; what is set below is drawn afresh for each one.
  Record episode = patient;
  episode.Set("Id", std::to_string(number));
  episode.Set("PROCODET", "RX1");
  episode.Set("DISDEST", Valid("DISDEST"));
  episode.Set("DISMETH", random_.Chance(97) ? "1" : "4");
  episode.Set("EpiDur", std::to_string(random_.Chance(40) ? 0 : random_.Between(1, 30)));
  episode.Set("MAINSPEF", Valid("MAINSPEF"));
  episode.Set("TRETSPEF", Valid("TRETSPEF"));
  episode.Set("NEOCARE", "8");
  episode.Set("CRITICALCAREDAYS", random_.Chance(95) ? "0" : std::to_string(random_.Between(1, 9)));
  episode.Set("REHABILITATIONDAYS",
              random_.Chance(95) ? "0" : std::to_string(random_.Between(1, 20)));
  episode.Set("SPCDAYS", random_.Chance(97) ? "0" : std::to_string(random_.Between(1, 10)));
  episode.SetArray("Diagnosis", Diagnoses(1, 6, 20));
  // The 30% without procedures are decided here, since Procedures with a least count of 1 cannot
  // return an empty list.
  episode.SetArray("Procedure",
                   random_.Chance(30) ? std::vector<std::string>{} : Procedures(1, 5, 24));
  return episode;
}

Record RequestMaker::Attendance() {
  Record episode;
  episode.Set("Id", "1");
  episode.Set("Age", Valid("Age"));
  episode.Set("AEPatGroup", Valid("AEPatGroup"));
  std::vector<std::string> invest, treat;
  // Investigations may be an empty array, while there is at least one treatment.
  for (int i = 0, n = Count(0, 3, 8); i < n; ++i) invest.push_back(Valid("Invest"));
  for (int i = 0, n = Count(1, 3, 8); i < n; ++i) treat.push_back(Valid("Treat"));
  episode.SetArray("Invest", std::move(invest));
  episode.SetArray("Treat", std::move(treat));
  return episode;
}

// A consistent period: the support days never exceed the period's days.
Record RequestMaker::CriticalCarePeriod() {
  Record episode;
  episode.Set("Id", "1");
  episode.Set("ACC_CCUF", Valid("ACC_CCUF"));
  const int64_t days = random_.Between(1, 30);
  const int64_t start = DaysFromCivil(2022, 4, 1) + random_.Between(0, 360);
  // Each draw is bounded by what the earlier ones left, so this order matters. With 10 days and
  // level3 = 4, level2 is at most 6; if it is 3, respiratory is at most 7, and advancedRespiratory
  // at most respiratory.
  const int64_t level3 = random_.Between(0, days);
  const int64_t level2 = random_.Between(0, days - level3);
  const int64_t respiratory = random_.Between(0, level2 + level3);
  const int64_t advancedRespiratory = random_.Between(0, respiratory);
  // These six are each held to the length of the period but not to one another, so their sum may
  // exceed it.
  for (std::string_view name : {"BCSD", "ACSD", "RSD", "NSD", "DSD", "LSD"}) {
    episode.Set(std::string(name), std::to_string(random_.Between(0, days)));
  }
  // The basic days are the remainder, so BRSD and ARSD add up to the respiratory total and no day
  // counts in both.
  episode.Set("BRSD", std::to_string(respiratory - advancedRespiratory));
  episode.Set("ARSD", std::to_string(advancedRespiratory));
  episode.Set("CCL2D", std::to_string(level2));
  episode.Set("CCL3D", std::to_string(level3));
  episode.Set("CC_Start_Date", DateText(start));
  // Both end dates count as days of the period, so a one-day period starts and ends on the same
  // date.
  episode.Set("CC_Discharge_Date", DateText(start + days - 1));
  return episode;
}

Record RequestMaker::RenalEpisode() {
  Record episode;
  episode.Set("Id", "1");
  episode.Set("RenalMod", Valid("RenalMod"));
  episode.Set("RenalSite", Valid("RenalSite"));
  episode.Set("RenalAccess", Valid("RenalAccess"));
  episode.Set("HBV", random_.Chance(90) ? "neg" : "POS");
  episode.Set("HCV", random_.Chance(90) ? "NEG" : "pos");
  episode.Set("HIV", random_.Chance(95) ? "NEG" : "UNK");
  episode.Set("Age", Valid("Age"));
  return episode;
}

Record RequestMaker::Consultation() {
  Record episode;
  episode.Set("Id", "1");
  episode.Set("Age", Valid("Age"));
  episode.Set("SEX", random_.Chance(50) ? "1" : "2");
  episode.Set("MAINSPEF", Valid("MAINSPEF"));
  episode.Set("TRETSPEF", Valid("TRETSPEF"));
  episode.Set("FIRSTATT", Valid("FIRSTATT"));
  std::vector<std::string> procedures =
      random_.Chance(50) ? std::vector<std::string>{} : Procedures(1, 2, 6);
  // Drawn independently of the list above, so this code may be the only procedure or follow up to
  // six others.
  if (random_.Chance(20)) procedures.push_back(random_.Chance(50) ? "X622" : "X623");
  episode.SetArray("Procedure", std::move(procedures));
  return episode;
}

// Consecutive days of one stay on a paediatric or neonatal unit.
std::vector<Record> RequestMaker::CareDays(bool neonatal, int days) {
  std::vector<Record> records;
  // What is drawn before the loop belongs to the whole stay and is the same in each of its
  // records, apart from the age, which grows with the day.
  const int64_t start = DaysFromCivil(2022, 4, 1) + random_.Between(0, 360);
  const std::string discharge = DateText(start + days - 1);
  const std::string unit = Valid(neonatal ? "NCC_CCUF" : "PCC_CCUF");
  const int64_t ageDays = random_.Between(0, 20);
  const std::string gestation = std::to_string(random_.Between(24, 42));
  char weight[16];
  // The padding keeps the thousandths in place: 2 and 45 give "2.045", not "2.45". Starting them
  // at 1 keeps the weight above zero.
  snprintf(weight, sizeof(weight), "%d.%03d", static_cast<int>(random_.Between(0, 4)),
           static_cast<int>(random_.Between(1, 999)));
  for (int day = 0; day < days; ++day) {
    Record record;
    record.Set("Id", std::to_string(day + 1));
    record.Set("PROCODET", "RX1");
    // The last record, at day = days - 1, falls on the discharge date.
    record.Set("CCDate", DateText(start + day));
    record.Set("DISDATE", discharge);
    record.Set("DISMETH", random_.Chance(97) ? "1" : "4");
    std::vector<std::string> activities;
    for (int i = 0, n = Count(1, 3, 8); i < n; ++i) activities.push_back(Valid("CCAC"));
    if (neonatal) {
      record.Set("NCC_CCUF", unit);
      record.Set("Age_days", std::to_string(ageDays + day));
      record.Set("GestLen", gestation);
      record.Set("PerWt", weight);
    } else {
      record.Set("PCC_CCUF", unit);
      record.SetArray("Procedure", Procedures(0, 1, 3));
      record.SetArray("Diagnosis", Diagnoses(0, 2, 4));
    }
    record.SetArray("CCAC", std::move(activities));
    records.push_back(std::move(record));
  }
  return records;
}

std::string RequestMaker::Make(const std::string& mode, int episodes, size_t serial) {
  Record spell;
  spell.Set("Id", "S" + std::to_string(serial));
  std::vector<Record> records;
  if (mode == "APC") {
    Record patient;
    // Drawn once per spell, before the episodes, which each copy it.
    patient.Set("Age", Valid("Age"));
    patient.Set("SEX", random_.Chance(50) ? "1" : "2");
    patient.Set("CLASSPAT", random_.Chance(70) ? "1" : "2");
    patient.Set("ADMISORC", "19");
    patient.Set("ADMIMETH", Valid("ADMIMETH"));
    for (int i = 1; i <= episodes; ++i) records.push_back(AdmittedEpisode(patient, i));
  } else if (mode == "EM") {
    records.push_back(Attendance());
  } else if (mode == "ACC") {
    records.push_back(CriticalCarePeriod());
  } else if (mode == "NRD") {
    records.push_back(RenalEpisode());
  } else if (mode == "NAC") {
    records.push_back(Consultation());
  } else {
    // Takes in the remaining modes; anything but "NCC" gets paediatric records. Here `episodes` is
    // the number of days, one record for each.
    records = CareDays(mode == "NCC", episodes);
  }
  return Write(mode, spell, records);
}

}  // namespace

// `minEpisodes` must not exceed `maxEpisodes`, as Between needs a range that is not empty. `codes`
// is only referred to, and only during the call.
RequestSet MakeRequests(const std::string& mode, const CodeUniverse& codes, size_t count,
                        int minEpisodes, int maxEpisodes, uint64_t seed) {
  RequestMaker maker(codes, seed);
  // A generator of its own for the lengths: the same seed gives the same sequence of lengths
  // whatever the mode and however many draws the maker uses.
  SeededRandom lengths(seed ^ 0x5EED);
  RequestSet set;
  set.mode = mode;
  set.texts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const int episodes = static_cast<int>(lengths.Between(minEpisodes, maxEpisodes));
    set.texts.push_back(maker.Make(mode, episodes, i));
    // Must agree with Make: these are the modes that write `episodes` records, and the others
    // write one whatever length was drawn.
    set.episodes += (mode == "APC" || mode == "PCC" || mode == "NCC") ? episodes : 1;
  }
  return set;
}

}  // namespace hrg::bench
