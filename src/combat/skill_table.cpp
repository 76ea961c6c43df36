/*
 * Holds the fixed data that leads from a skill number to a projectile or strike, and the lookups
 * that read it. A skill row names a spawn call and sometimes a delay routine; the spawn call is a
 * key into the handler table, and the routine names a second, launch call that is a key into the
 * same table. So skill 16 leads to SpawnBullet6, which only sets a trigger, and through Spawn16 to
 * SpawnBullet16meluncur, which places rasen2 at spawnrasen. The tables are joined by text alone,
 * so a call renamed in one must be renamed in the others.
 */
#include "combat/skill_table.h"

#include <iterator>

namespace bv {

// Row order is part of the data: SkillRowOf finds a row by position, so skill n must sit at index
// n - 1. Neither trigger nor spawn call identifies a skill: SpawnBullet6 serves the ten skills 6,
// 16, 26 up to 96, which differ by their delay routine. Nor can a number be read from a name, as
// skill 63 uses SpawnBullet15 and skill 6 ends in SpawnBullet5meluncur. A row without a delay
// routine needs a spawn call of its own, because ProducingCall then returns that call as the key
// to the skill's look.
constexpr SkillRow kRowList[] = {
    {1, "A1", "", "SpawnBullet1", 0},
    {2, "A2", "", "SpawnBullet2", 0},
    {3, "A3", "", "SpawnBullet3", 0},
    {4, "F4", "", "SpawnBullet4", 0},
    {5, "A48", "", "SpawnBullet5", 0},
    {6, "A6", "Spawn6", "SpawnBullet6", 0},
    {7, "A7", "", "SpawnBullet7", 0},
    {8, "A8", "", "SpawnPedang1", 0},
    {9, "A9", "", "SpawnBullet9", 0},
    {10, "A10", "", "SpawnBullet10", 0},
    {11, "A11", "", "SpawnBullet11", 0},
    {12, "A12", "", "SpawnBullet12", 0},
    {13, "A13", "", "SpawnBullet13", 0},
    {14, "A8", "", "SpawnBullet14", 0},
    {15, "A48", "", "SpawnShield1", 0},
    {16, "A6", "Spawn16", "SpawnBullet6", 0},
    {17, "A17", "Spawn17", "SpawnBullet17", 0},
    {18, "A8", "Spawnp2", "SpawnPedang2", 0},
    {19, "A19", "", "SpawnBullet19", 0},
    {20, "A20", "", "SpawnBulletAPASIHmeluncur", 0},
    {21, "A20", "", "SpawnBulletBatuLedakanmeluncur", 0},
    {22, "A22", "", "SpawnBullet22", 0},
    {23, "A23", "", "SpawnBullet23", 0},
    {24, "A24", "", "SpawnBullet24", 0},
    {25, "A48", "", "SpawnShield2", 0},
    {26, "A6", "Spawn26", "SpawnBullet6", 0},
    {27, "A27", "", "SpawnBullet27", 0},
    {28, "A8", "", "SpawnPedang3", 0},
    {29, "A29", "", "SpawnBullet29", 0},
    {30, "A30", "Spawn30", "SpawnBullet30", 0},
    {31, "A31", "", "SpawnBullet31", 0},
    {32, "A5", "", "SpawnBullet32", 0},
    {33, "A33", "", "SpawnBullet33", 0},
    {34, "A34", "", "SpawnBullet34", 0},
    {35, "A48", "", "SpawnShield3", 0},
    {36, "A6", "Spawn36", "SpawnBullet6", 0},
    {37, "A37", "", "SpawnBullet37", 0},
    {38, "A8", "", "SpawnPedang4", 0},
    {39, "A39", "", "SpawnBullet39", 0},
    {40, "MeriamDua", "Spawn40", "SpawnBullet40", 0},
    {41, "A41", "", "SpawnBullet41", 0},
    {42, "A42", "", "SpawnBullet42", 0},
    {43, "A43", "", "SpawnBullet43", 0},
    {44, "A44", "", "SpawnBullet44", 0},
    {45, "A48", "", "SpawnShield4", kNoFallbackKnt},
    {46, "A6", "Spawn46", "SpawnBullet6", kNoFallbackKnt},
    {47, "A47", "Spawn47", "SpawnBullet47", 0},
    {48, "A8", "", "SpawnPedang5", 0},
    {49, "A49", "", "SpawnBullet49", 0},
    {50, "A50", "", "SpawnBullet50", 0},
    {51, "A51", "", "SpawnBullet51", 0},
    {52, "A52", "SpawnA52", "SpawnBullet52", kNoFallbackKnt},
    {53, "A18", "", "SpawnBulletA53", 0},
    {54, "MeriamSatu", "Spawn54", "SpawnBullet54", 0},
    {55, "A48", "", "SpawnShield5", 0},
    {56, "A6", "Spawn56", "SpawnBullet6", 0},
    {57, "A17", "Spawn57", "SpawnBullet17", 0},
    {58, "A8", "", "SpawnPedang6", kLockedKnt},
    {59, "A59", "", "SpawnBullet59bromeluncur", kLockedKnt},
    {60, "A60", "", "SpawnBullet60", kLockedKnt},
    {61, "A61", "Spawn61", "SpawnBullet61", 0},
    {62, "A62", "", "SpawnBullet62", 0},
    {63, "A15", "", "SpawnBullet15", 0},
    {64, "A45", "", "SpawnBullet45", 0},
    {65, "A48", "", "SpawnShield6", 0},
    {66, "A6", "Spawn66", "SpawnBullet6", 0},
    {67, "A17", "Spawn67", "SpawnBullet17", 0},
    {68, "A8", "", "SpawnPedang7", 0},
    {69, "A46", "", "SpawnBullet46", 0},
    {70, "A20", "", "SpawnBulletLancipmeluncur", 0},
    {71, "A71", "", "SpawnBullet71", 0},
    {72, "A28", "", "SpawnBullet28", 0},
    {73, "A26", "", "SpawnBullet26", 0},
    {74, "A35", "", "SpawnBullet35", 0},
    {75, "A48", "", "SpawnShield7", 0},
    {76, "A6", "Spawn76", "SpawnBullet6", 0},
    {77, "A17", "Spawn77", "SpawnBullet17", 0},
    {78, "A8", "", "SpawnPedang8", 0},
    {79, "A79", "", "SpawnBullet79", 0},
    {80, "A32", "", "SpawnBullet80", 0},
    {81, "A81", "spawnkaca", "SpawnBullet81", kFiresInAir},
    {82, "A82", "", "SpawnBullet82", kOwnSpawn},
    {83, "A83", "", "SpawnBullet83", kOwnSpawn},
    {84, "A84", "", "SpawnBullet84", kOwnSpawn},
    {85, "48dua", "", "SpawnShield8", 0},
    {86, "A6", "Spawn86", "SpawnBullet6", 0},
    {87, "A17", "Spawn87", "SpawnBullet17", 0},
    {88, "A8", "", "SpawnPedang9", 0},
    {89, "A89", "", "SpawnBullet89", kOwnSpawn},
    {90, "A90", "", "SpawnBullet90", kOwnSpawn},
    {91, "A91", "", "SpawnBullet91", kOwnSpawn},
    {92, "A92", "", "SpawnBullet92", kOwnSpawn},
    {93, "A93", "", "SpawnBullet93", kOwnSpawn},
    {94, "A94", "", "SpawnBullet94", kOwnSpawn},
    {95, "48dua", "", "SpawnShield9", 0},
    {96, "A6", "Spawn96", "SpawnBullet6", 0},
    {97, "A17", "Spawn97", "SpawnBullet17", 0},
    {98, "A8", "", "SpawnPedang10", 0},
    {99, "A99", "", "SpawnBullet99", kOwnSpawn},
    {100, "A100", "", "SpawnBullet100", kOwnSpawn},
};
// Counts the rows but not their order or numbers: two swapped rows still build, and SkillRowOf
// would then hand out the wrong skill. Adding a skill means raising kSkillCount in the same
// change; SkillFxTable sizes its index from that constant and reports a skill that has no look.
static_assert(std::size(kRowList) == kSkillCount, "one row per skill");
// std::to_array copies the list into an array whose length is part of its type, so a count that
// differs from kSkillCount cannot build here either; the assertion above gives the readable
// message. The initialiser is a constant expression, so the rows are in place before any dynamic
// initialisation runs, and static objects in other source files may read them. The header's extern
// declaration gives this const array external linkage, which a const at namespace scope would
// otherwise lack.
const std::array<SkillRow, kSkillCount> kSkillRows = std::to_array(kRowList);

// The kind decides which fields mean something. Attack and TriggerOnly rows have no anchor, Launch
// rows have no trigger, and TriggerOnly rows name no object yet still carry Bullet, since
// ProjectileClass has no value for none. Take the object from the row and never derive it from the
// call: SpawnBullet62 arms bp16, and SpawnBullet5meluncur copies bp6 while SpawnBullet5 copies
// bp5. Each Launch row is the target of one delay routine, so the two lists grow together. The
// last eleven rows are the spawn calls of the skills flagged kOwnSpawn.
constexpr SpawnHandler kHandlerList[] = {
    {"SpawnBullet1", HandlerKind::Attack, "A1", "bp1", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet2", HandlerKind::Attack, "A2", "bp2", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet3", HandlerKind::Attack, "A3", "bp3", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet4", HandlerKind::Attack, "A4", "bp4", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet7", HandlerKind::Attack, "A7", "bp7", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet9", HandlerKind::Attack, "A9", "bp9", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet10", HandlerKind::Attack, "A10", "bp10", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet11", HandlerKind::Attack, "A11", "bp11", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet12", HandlerKind::Attack, "A12", "bp12", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet13", HandlerKind::Attack, "A13", "bp13", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet15", HandlerKind::Attack, "A15", "bp15", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet19", HandlerKind::Attack, "A19", "bp19", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet22", HandlerKind::Attack, "A22", "bp22", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet26", HandlerKind::Attack, "A26", "bp26", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet28", HandlerKind::Attack, "A28", "bp28", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet29", HandlerKind::Attack, "A29", "bp29", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet31", HandlerKind::Attack, "A31", "bp31", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet32", HandlerKind::Attack, "A5", "bp32", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet33", HandlerKind::Attack, "A33", "bp33", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet34", HandlerKind::Attack, "A34", "bp34", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet35", HandlerKind::Attack, "A35", "bp35", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet42", HandlerKind::Attack, "A42", "bp42", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet43", HandlerKind::Attack, "A43", "bp43", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet44", HandlerKind::Attack, "A44", "bp44", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet45", HandlerKind::Attack, "A45", "bp45", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet46", HandlerKind::Attack, "A46", "bp46", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet49", HandlerKind::Attack, "A49", "bp49", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet50", HandlerKind::Attack, "A50", "bp50", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet62", HandlerKind::Attack, "A62", "bp16", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet79", HandlerKind::Attack, "A79", "bp79", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet80", HandlerKind::Attack, "A32", "bp80", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet6", HandlerKind::TriggerOnly, "A6", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet17", HandlerKind::TriggerOnly, "A17", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet30", HandlerKind::TriggerOnly, "A30", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet40", HandlerKind::TriggerOnly, "MeriamDua", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet47", HandlerKind::TriggerOnly, "A47", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet52", HandlerKind::TriggerOnly, "A52", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet54", HandlerKind::TriggerOnly, "MeriamSatu", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet61", HandlerKind::TriggerOnly, "A61", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet81", HandlerKind::TriggerOnly, "A81", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnPedang2", HandlerKind::TriggerOnly, "A8", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnKentut", HandlerKind::TriggerOnly, "kentut", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnKentuta", HandlerKind::TriggerOnly, "kentuta", "", Anchor::None, ProjectileClass::Bullet},
    {"SpawnBullet5", HandlerKind::Copy, "A48", "bp5", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnBullet14", HandlerKind::Copy, "A8", "bp14", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnBullet23", HandlerKind::Copy, "A23", "bp23", Anchor::BulletSpawnPosition, ProjectileClass::Bullet},
    {"SpawnBullet24", HandlerKind::Copy, "A24", "bp24", Anchor::BulletSpawnPosition,
     ProjectileClass::BulletStatic},
    {"SpawnBullet27", HandlerKind::Copy, "A27", "bp27", Anchor::BulletSpawnPosition,
     ProjectileClass::BulletStatic1},
    {"SpawnBullet37", HandlerKind::Copy, "A37", "bp37", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnBullet39", HandlerKind::Copy, "A39", "bp39", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnBullet41", HandlerKind::Copy, "A41", "bp41", Anchor::spawnburung, ProjectileClass::BulletStatic1},
    {"SpawnBullet51", HandlerKind::Copy, "A51", "bp51", Anchor::spawndeidarabomb,
     ProjectileClass::BulletStatic1},
    {"SpawnBulletA53", HandlerKind::Copy, "A18", "bp18", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnBullet59bromeluncur", HandlerKind::Copy, "A59", "bp59", Anchor::spawndeidarabomb,
     ProjectileClass::BulletStatic},
    {"SpawnBullet60", HandlerKind::Copy, "A60", "bp60", Anchor::spawntameng, ProjectileClass::BulletStatic},
    {"SpawnBullet71", HandlerKind::Copy, "A71", "bp71", Anchor::spawndeidarabomb,
     ProjectileClass::BulletStatic2},
    {"SpawnBulletAPASIHmeluncur", HandlerKind::Copy, "A20", "bp20", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnBulletBatuLedakanmeluncur", HandlerKind::Copy, "A20", "bp21", Anchor::spawnbatuledak,
     ProjectileClass::BulletStatic},
    {"SpawnBulletLancipmeluncur", HandlerKind::Copy, "A20", "bp70", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnShield1", HandlerKind::Copy, "A48", "shield1", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnShield2", HandlerKind::Copy, "A48", "shield2", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnShield3", HandlerKind::Copy, "A48", "shield3", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnShield4", HandlerKind::Copy, "A48", "shield4", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnShield5", HandlerKind::Copy, "A48", "shield5", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnShield6", HandlerKind::Copy, "A48", "shield6", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnShield7", HandlerKind::Copy, "A48", "shield7", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnShield8", HandlerKind::Copy, "48dua", "shield8", Anchor::spawntameng,
     ProjectileClass::BulletStatic},
    {"SpawnShield9", HandlerKind::Copy, "48dua", "shield9", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang1", HandlerKind::Copy, "A8", "bpedang", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang3", HandlerKind::Copy, "A8", "bpedang3", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang4", HandlerKind::Copy, "A8", "bpedang4", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang5", HandlerKind::Copy, "A8", "bpedang5", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang6", HandlerKind::Copy, "A8", "bpedang6", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang7", HandlerKind::Copy, "A8", "bpedang7", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang8", HandlerKind::Copy, "A8", "bpedang8", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang9", HandlerKind::Copy, "A8", "bpedang9", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnPedang10", HandlerKind::Copy, "A8", "bpedang10", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnBullet5meluncur", HandlerKind::Launch, "", "bp6", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet16meluncur", HandlerKind::Launch, "", "rasen2", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet17meluncur", HandlerKind::Launch, "", "bp17", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnPedang2meluncur", HandlerKind::Launch, "", "bpedang2", Anchor::spawntamengbawah,
     ProjectileClass::BulletStatic},
    {"SpawnBullet26meluncur", HandlerKind::Launch, "", "rasen3", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet30meluncur", HandlerKind::Launch, "", "bp30", Anchor::spawnueki,
     ProjectileClass::BulletStatic},
    {"SpawnBullet36meluncur", HandlerKind::Launch, "", "rasen4", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet40meluncur", HandlerKind::Launch, "", "bp40", Anchor::spawnkuro2,
     ProjectileClass::BulletStatic},
    {"SpawnBullet46meluncur", HandlerKind::Launch, "", "rasen5", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet47meluncur", HandlerKind::Launch, "", "bp47", Anchor::spawnueki,
     ProjectileClass::BulletStatic},
    {"SpawnBulletA52meluncur", HandlerKind::Launch, "", "bp52", Anchor::spawnmitsuki,
     ProjectileClass::BulletStatic1},
    {"SpawnBullet54meluncur", HandlerKind::Launch, "", "bp54", Anchor::spawnkuro2,
     ProjectileClass::BulletStatic},
    {"SpawnBullet56meluncur", HandlerKind::Launch, "", "rasen6", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet57meluncur", HandlerKind::Launch, "", "bp57", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet61meluncur", HandlerKind::Launch, "", "bp61", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet66meluncur", HandlerKind::Launch, "", "rasen7", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet67meluncur", HandlerKind::Launch, "", "bp67", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet76meluncur", HandlerKind::Launch, "", "rasen8", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet77meluncur", HandlerKind::Launch, "", "bp77", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet86meluncur", HandlerKind::Launch, "", "rasen9", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet87meluncur", HandlerKind::Launch, "", "bp87", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet96meluncur", HandlerKind::Launch, "", "rasen10", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBullet97meluncur", HandlerKind::Launch, "", "bp97", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnKacameluncur", HandlerKind::Launch, "", "bkaca", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    {"SpawnBulletKentutmeluncur", HandlerKind::Launch, "", "bulletkentut", Anchor::spawnrasen,
     ProjectileClass::BulletStatic},
    // Skills whose row names no handler get their own projectile.
    {"SpawnBullet82", HandlerKind::Copy, "A82", "bp82", Anchor::BulletSpawnPosition,
     ProjectileClass::BulletStatic},
    {"SpawnBullet83", HandlerKind::Copy, "A83", "bp83", Anchor::spawnnaga, ProjectileClass::BulletStatic},
    {"SpawnBullet84", HandlerKind::Copy, "A84", "bp84", Anchor::spawnrasen, ProjectileClass::BulletStatic},
    {"SpawnBullet89", HandlerKind::Copy, "A89", "bp89", Anchor::spawnburung, ProjectileClass::BulletStatic},
    {"SpawnBullet90", HandlerKind::Copy, "A90", "bp90", Anchor::spawndeidarabomb,
     ProjectileClass::BulletStatic},
    {"SpawnBullet91", HandlerKind::Copy, "A91", "bp91", Anchor::spawnueki, ProjectileClass::BulletStatic},
    {"SpawnBullet92", HandlerKind::Copy, "A92", "bp92", Anchor::spawnkuro2, ProjectileClass::BulletStatic},
    {"SpawnBullet93", HandlerKind::Copy, "A93", "bp93", Anchor::spawnmitsuki, ProjectileClass::BulletStatic},
    {"SpawnBullet94", HandlerKind::Copy, "A94", "bp94", Anchor::spawntameng, ProjectileClass::BulletStatic},
    {"SpawnBullet99", HandlerKind::Copy, "A99", "bp99", Anchor::spawnrasen, ProjectileClass::BulletStatic},
    {"SpawnBullet100", HandlerKind::Copy, "A100", "bp100", Anchor::spawnbatuledak,
     ProjectileClass::BulletStatic},
};
// Names are not compared, so a repeated name passes as long as the total is right, and
// FindSpawnHandler would then find just the first of the two. A new handler needs its row above
// and a higher kSpawnHandlerCount.
static_assert(std::size(kHandlerList) == kSpawnHandlerCount, "every spawn and launch handler");
// The string views in the rows point at string literals, which live as long as the program, so a
// name taken from a copied row stays valid after the copy is gone.
const std::array<SpawnHandler, kSpawnHandlerCount> kSpawnHandlers = std::to_array(kHandlerList);

// Each entry links a routine name from a skill row to a wait and to the Launch handler that
// follows it. For skill 40, Spawn40 waits 1.3 seconds before SpawnBullet40meluncur, which places
// bp40 at spawnkuro2. Names follow no single pattern or letter case (Spawnp2, SpawnA52, spawnkaca)
// and the search is exact, so a skill row must spell them as they stand here. Two skills sharing a
// routine would share a producing call, and SkillFxTable would give that call the look of the
// lower number. SpawnKnt is in no skill row; the Knt flags refer to it.
constexpr DelayRoutine kDelayList[] = {
    {"Spawn6", 1.0f, "SpawnBullet5meluncur"},        {"Spawn16", 1.0f, "SpawnBullet16meluncur"},
    {"Spawn17", 1.0f, "SpawnBullet17meluncur"},      {"Spawnp2", 0.1f, "SpawnPedang2meluncur"},
    {"Spawn26", 1.0f, "SpawnBullet26meluncur"},      {"Spawn30", 0.7f, "SpawnBullet30meluncur"},
    {"Spawn36", 1.0f, "SpawnBullet36meluncur"},      {"Spawn40", 1.3f, "SpawnBullet40meluncur"},
    {"Spawn46", 1.0f, "SpawnBullet46meluncur"},      {"Spawn47", 0.9f, "SpawnBullet47meluncur"},
    {"SpawnA52", 0.3f, "SpawnBulletA52meluncur"},    {"Spawn54", 1.3f, "SpawnBullet54meluncur"},
    {"Spawn56", 1.0f, "SpawnBullet56meluncur"},      {"Spawn57", 1.0f, "SpawnBullet57meluncur"},
    {"Spawn61", 1.3f, "SpawnBullet61meluncur"},      {"Spawn66", 1.0f, "SpawnBullet66meluncur"},
    {"Spawn67", 1.0f, "SpawnBullet67meluncur"},      {"Spawn76", 1.0f, "SpawnBullet76meluncur"},
    {"Spawn77", 1.0f, "SpawnBullet77meluncur"},      {"Spawn86", 1.0f, "SpawnBullet86meluncur"},
    {"Spawn87", 1.0f, "SpawnBullet87meluncur"},      {"Spawn96", 1.0f, "SpawnBullet96meluncur"},
    {"Spawn97", 1.0f, "SpawnBullet97meluncur"},      {"spawnkaca", 0.2f, "SpawnKacameluncur"},
    {"SpawnKnt", 0.2f, "SpawnBulletKentutmeluncur"},
};
// Only the count is checked; a launch call misspelt above still builds and shows up later as a
// name that FindSpawnHandler does not find.
static_assert(std::size(kDelayList) == kDelayRoutineCount, "every delay routine");
// FindDelayRoutine searches and points into this array, not the list above, so a pointer it
// returns can be compared with addresses in the public table.
const std::array<DelayRoutine, kDelayRoutineCount> kDelayRoutines = std::to_array(kDelayList);

// Turns the skill number, which starts at 1, into a position, so skill 37 reads index 36. The cast
// makes 0 a huge unsigned index and at() checks the bound, so 0, negative numbers and anything
// above 100 throw std::out_of_range in place of reading outside the table. A caller whose number
// may be out of range must test it against 1 and kSkillCount first. The reference stays valid for
// the whole program.
const SkillRow& SkillRowOf(int n) { return kSkillRows.at(static_cast<size_t>(n - 1)); }

// Compares the whole name, letter case included, from the top of the table and stops at the first
// match. A miss costs a comparison with all 113 names, so a caller that needs the same handler
// often can keep the pointer, which stays valid for the whole program. An empty name finds
// nothing, because no handler has one.
const SpawnHandler* FindSpawnHandler(std::string_view name) {
  // The loop variable must be a reference: with a copy, the address returned would point at a
  // local that is already gone.
  for (auto& h : kSpawnHandlers)
    if (h.name == name) return &h;
  return nullptr;
}

// Searches the way FindSpawnHandler does. The empty delayRoutine of a skill row needs no special
// case, as it matches no entry and gives null, but so does a misspelt name, and ProducingCall
// treats that null as having no routine. A typing error in skill 6's routine would thus turn its
// producing call from SpawnBullet5meluncur into SpawnBullet6, and the look would no longer be
// found under the launch call.
const DelayRoutine* FindDelayRoutine(std::string_view name) {
  for (auto& d : kDelayRoutines)
    if (d.name == name) return &d;
  return nullptr;
}

// Gives each real anchor the exact spelling of its enumerator. The views refer to literals, so a
// caller may store the result. A new anchor needs a case here as well as its enumerator; the
// switch has no default label, so compilers that check switches over enums can point out a
// forgotten one, and adding a default would usually silence them.
std::string_view AnchorName(Anchor a) {
  switch (a) {
    // None gives an empty string and not the word None, so a caller can test for a missing anchor
    // with empty(). The Attack and TriggerOnly handlers all take this path.
    case Anchor::None:
      return "";
    case Anchor::BulletSpawnPosition:
      return "BulletSpawnPosition";
    case Anchor::spawnnaga:
      return "spawnnaga";
    case Anchor::spawndeidarabomb:
      return "spawndeidarabomb";
    case Anchor::spawnburung:
      return "spawnburung";
    case Anchor::spawntameng:
      return "spawntameng";
    case Anchor::spawnueki:
      return "spawnueki";
    case Anchor::spawnrasen:
      return "spawnrasen";
    case Anchor::spawnkuro2:
      return "spawnkuro2";
    case Anchor::spawnmitsuki:
      return "spawnmitsuki";
    case Anchor::spawntamengbawah:
      return "spawntamengbawah";
    case Anchor::spawnbatuledak:
      return "spawnbatuledak";
  }
  // Reached only by a value that matches no enumerator, such as an integer cast to Anchor. Without
  // it such a value would run off the end of the function, which is undefined behaviour. The
  // caller cannot tell this result from that of None.
  return "";
}

// Built like AnchorName, but each of the four classes has a name, and Bullet is one of them, not a
// sign for none. A TriggerOnly handler therefore yields Bullet as well, though it names no object,
// so look at the handler's kind before relying on this name.
std::string_view ProjectileClassName(ProjectileClass c) {
  switch (c) {
    case ProjectileClass::Bullet:
      return "Bullet";
    case ProjectileClass::BulletStatic:
      return "BulletStatic";
    case ProjectileClass::BulletStatic1:
      return "BulletStatic1";
    case ProjectileClass::BulletStatic2:
      return "BulletStatic2";
  }
  // An empty result can only come from a value outside the four enumerators, unlike in AnchorName,
  // where None gives one too.
  return "";
}

}  // namespace bv
