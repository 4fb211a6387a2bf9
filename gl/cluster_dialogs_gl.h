// Opening the cluster dialogs (cluster_dialogs.h) with the toolkit.
#pragma once

// The crystal site dialog over the structure window; nothing when no
// crystal waits for its site.
void open_crystal_site_dialog();
// The "Cluster Around Atom" dialog; nothing while another dialog is open.
void open_cluster_dialog();
