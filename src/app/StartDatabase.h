#pragma once

#include <QtCore/QString>

// Start-up's database step: creates the database when it is missing, opens and upgrades it.
// False when the program cannot run; the reason has been shown. bVersionDocumentWasThere: the
// version document stood beside the program before this start wrote it, a sign the school has
// run here before.
bool StartDatabase(bool bVersionDocumentWasThere = false);

// The latest backup (by its time of writing) in the program's folder or its default backup
// folder; empty when there is none.
QString LatestBackupBesideProgram();

// Shut-down's: closes the shared connection once no other thread uses the database, and leaves
// a database this run opened in rollback mode, with no journal beside it.
void StopDatabase();
