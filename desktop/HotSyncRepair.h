#pragma once
// Palm Desktop may give its own install conduit and install tool back their
// registry entries; every start of Lodestow points them at Lodestow again.
void RepairHotSyncRegistration();
