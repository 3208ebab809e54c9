/*
 * Writes a sample database in the door's old layout. It writes door.cfg, whose CR LF lines are
 * nine fixed settings followed by every category name. It then writes one file per category: a
 * header record holding that category's active card count, followed by each card's encoded record
 * in listed order. Both writers walk the same static category list, so the k-th name in door.cfg
 * matches the k-th category file.
 */
#include "sample_database.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_records.h"
#include "platform/errors.h"

namespace grt {

namespace {

// A card as the door shows it. The door's fields carry no meaning for the upgrade; these are
// only filled so that a converted file is easy to recognise in a hex dump.
struct SampleCard {
  // One of kActiveStatus, kDeleted, kHeld or kPurged. Only kActiveStatus counts toward the
  // header's total.
  std::int16_t status;
  std::string_view to;         // text1
  std::string_view from;       // text2
  std::string_view kind;       // text3
  std::string_view title;      // text4
  std::string_view toBoard;    // text5
  std::string_view fromBoard;  // text6
  std::string_view picture;    // text7
  std::string_view tune;       // text8
  std::string_view sent;       // text9: "MM-DD-YY hh:mm", exactly its 14 characters
  // The four message lines, stored in card fields 9 to 12 after the nine text fields.
  std::array<std::string_view, 4> lines;
};

struct SampleCategory {
  std::string_view name;
  std::vector<SampleCard> cards;
};

// Status values for cards that are not active. Deleted, held and purged cards are still written to
// the file, but the header does not count them.
constexpr std::int16_t kDeleted = 0;
constexpr std::int16_t kHeld = 2;
constexpr std::int16_t kPurged = -1;

// The right caption is 14 characters so that the footer's right edge stands under the corners.
constexpr std::string_view kFooterLeft = "Sample BBS";
constexpr std::string_view kFooterRight = "Since 12-24-93";
// Enforces the 14-character rule from the comment above at compile time.
static_assert(kFooterRight.size() == 14);

// Six active cards in all: the conversion waits for the clock once per active card.
const std::vector<SampleCategory>& sampleCategories() {
  // Built once on the first call and shared by doorConfigText and writeSampleDatabase. Active
  // cards per category: Birthday 2, Holidays 0, Thank You 1, Café Corner 2, Get Well 1, six in
  // total.
  static const std::vector<SampleCategory> categories = {
      {"Birthday",
       {
           {kActiveStatus,
            "Mary Jones",
            "Tom Baker",
            "Birthday",
            "Happy Birthday, Mary!",
            "Sample BBS",
            "Sample BBS",
            "CAKE.ANS",
            "BIRTHDAY.MUS",
            "12-20-93 21:04",
            {"Happy birthday to the best co-sysop a board could wish for!",
             "May your modem never drop carrier and your downloads never fail.",
             "The cake is in the file section, under ART.",
             "                                                  -- Tom"}},
           {kDeleted,
            "Old Friend",
            "Tom Baker",
            "Birthday",
            "A card I took back",
            "Sample BBS",
            "Sample BBS",
            "",
            "",
            "12-18-93 09:12",
            {"This card was deleted by its sender.", "", "", ""}},
           {kActiveStatus,
            "Sam O'Neil",
            "Mary Jones",
            "Birthday",
            "Forty and still dialling",
            "Night Owl BBS",
            "Sample BBS",
            "BALLOONS.ANS",
            "",
            "12-22-93 23:59",
            {"Forty years young and still on 2400 baud.", "Time for an upgrade, old friend!", "",
             "Many happy returns, Mary"}},
           {kPurged,
            "Nobody",
            "Nobody",
            "Birthday",
            "Purged",
            "",
            "",
            "",
            "",
            "11-01-93 00:00",
            {"", "", "", ""}},
       }},
      {"Holidays",
       {
           {kHeld,
            "Everyone",
            "The Sysop",
            "Holidays",
            "Season's greetings (held for review)",
            "Sample BBS",
            "Sample BBS",
            "TREE.ANS",
            "JINGLE.MUS",
            "12-23-93 18:30",
            {"Season's greetings to every caller of Sample BBS.",
             "The board stays up all through the holidays.", "", ""}},
           {kDeleted,
            "Everyone",
            "A Caller",
            "Holidays",
            "Duplicate",
            "",
            "",
            "",
            "",
            "12-23-93 18:31",
            {"", "", "", ""}},
       }},
      {"Thank You",
       {
           {kDeleted,
            "The Sysop",
            "A Caller",
            "Thank You",
            "Draft",
            "",
            "",
            "",
            "",
            "12-01-93 12:00",
            {"(draft)", "", "", ""}},
           {kActiveStatus,
            "The Sysop",
            "Lisa Chen",
            "Thank You",
            "Thanks for the new file area",
            "Sample BBS",
            "Harbour Lights BBS",
            "FLOWERS.ANS",
            "",
            "12-21-93 07:45",
            {"Thank you for setting up the new shareware area.",
             "I found the very disk utility I was looking for.", "", "Lisa"}},
       }},
      // 0x82 is e acute in code page 437: names are carried as the door wrote them.
      {"Caf\x82 Corner",
       {
           {kActiveStatus,
            "Caf\x82 Regulars",
            "Pierre Dubois",
            "Caf\x82",
            "Coffee's on me",
            "Sample BBS",
            "Sample BBS",
            "MUG.ANS",
            "",
            "12-19-93 08:15",
            {"Bonjour tout le monde!", "The next round of caf\x82 au lait is on me.", "",
             "\x9B 1.50 each, bring change!"}},
           {kHeld,
            "Caf\x82 Regulars",
            "Anonymous",
            "Caf\x82",
            "Held by the sysop",
            "",
            "",
            "",
            "",
            "12-19-93 08:20",
            {"(held)", "", "", ""}},
           {kActiveStatus,
            "Pierre Dubois",
            "Mary Jones",
            "Caf\x82",
            "Merci!",
            "Sample BBS",
            "Sample BBS",
            "",
            "",
            "12-19-93 10:02",
            {"Merci, Pierre! See you at the next users' meeting.", "", "", ""}},
       }},
      {"Get Well",
       {
           {kActiveStatus,
            "Bob Hardy",
            "Sample BBS Users",
            "Get Well",
            "Get well soon, Bob",
            "Sample BBS",
            "Sample BBS",
            "GETWELL.ANS",
            "",
            "12-24-93 11:11",
            {"Sorry to hear about the broken leg, Bob.",
             "The message base is too quiet without you.",
             "Get well soon - we saved you a seat at the next meeting.", "All of us"}},
       }},
  };
  return categories;
}

// Copies the text into the start of the field with no terminator. The rest of the field keeps
// whatever CardBody::blank() put there. Text longer than the field throws, and the message names
// the field.
void setField(CardBody& body, int index, std::string_view text) {
  std::span<std::uint8_t> field = body.field(index);
  if (text.size() > field.size()) {
    throw std::logic_error("sample text too long for " + std::string(kCardFields[index].name) +
                           ": " + std::string(text));
  }
  std::copy(text.begin(), text.end(), field.begin());
}

OldCardRecord encodeCard(const SampleCard& card) {
  // Each record starts from a blank body, so a short or empty text leaves the blank filler in its
  // field.
  OldCardRecord record{card.status, CardBody::blank()};
  const std::array<std::string_view, 9> texts = {card.to,      card.from,    card.kind,
                                                 card.title,   card.toBoard, card.fromBoard,
                                                 card.picture, card.tune,    card.sent};
  // The order of texts must match text1..text9, which are field indices 0 to 8. Reordering it
  // would put, say, the sender into the recipient field.
  for (int i = 0; i < 9; ++i) setField(record.body, i, texts[i]);
  for (int i = 0; i < 4; ++i) setField(record.body, 9 + i, card.lines[i]);
  return record;
}

// The old header: the active count, the rest blank as the door leaves it.
OldCardRecord headerFor(const SampleCategory& category) {
  // For Birthday this counts 2 of its 4 cards, because the deleted and purged cards are not
  // active.
  auto active = std::count_if(category.cards.begin(), category.cards.end(),
                              [](const SampleCard& card) { return card.status == kActiveStatus; });
  // Only the status slot carries the count; the body is left blank.
  return {static_cast<std::int16_t>(active), CardBody::blank()};
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  // trunc replaces an existing file of the same name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw OsError("create", path.string(), errno);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checking again after close catches write errors that only show up when the buffered data is
  // flushed.
  if (!out) throw OsError("write", path.string(), errno);
}

void append(std::string& bytes, const OldCardRecord& record) {
  // Each record becomes its fixed-size byte image, so every record in a category file takes the
  // same number of bytes.
  OldRecordImage image = record.encode();
  bytes.append(image.begin(), image.end());
}

// A DOS door's file: CR LF line ends.
std::string doorConfigText() {
  // The nine fixed lines, in the door's order. The footer captions appear at positions 2 and 6.
  std::vector<std::string_view> lines = {"C:\\PCB\\GRTBOOK",
                                         kFooterLeft,
                                         "John Sysop",
                                         "C:\\PCB\\GRTBOOK\\ART",
                                         "25",
                                         kFooterRight,
                                         "Y",
                                         "N",
                                         "60"};
  // Category names go in after the fixed lines, as raw code page 437 bytes.
  for (const SampleCategory& category : sampleCategories()) lines.push_back(category.name);
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    // Every line, including the last, ends in CR LF.
    text += "\r\n";
  }
  return text;
}

}  // namespace

void writeSampleDatabase(const std::filesystem::path& directory) {
  // Does not fail if the directory already exists.
  std::filesystem::create_directories(directory);
  writeFile(directory / "door.cfg", doorConfigText());
  // Pre-increment numbers the files from 1, so the first category goes to categoryFileName(1).
  int k = 0;
  for (const SampleCategory& category : sampleCategories()) {
    std::string bytes;
    // The header comes first, then every card, including deleted and purged ones, in listed order.
    append(bytes, headerFor(category));
    for (const SampleCard& card : category.cards) append(bytes, encodeCard(card));
    writeFile(directory / categoryFileName(++k), bytes);
  }
}

}  // namespace grt
