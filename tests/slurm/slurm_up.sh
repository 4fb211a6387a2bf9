#!/bin/sh
# Starts a private single-node Slurm (munged, slurmctld, slurmd) whose files
# all live in folder $1, and writes $1/slurm.conf for the clients
# (SLURM_CONF). Exits 77 when this machine cannot run one (programs
# missing, not root), 1 when the start fails. slurm_down.sh $1 stops it.
set -u
dir=$1
for p in munged slurmctld slurmd sbatch squeue scancel; do
  command -v "$p" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin command -v "$p" >/dev/null 2>&1 ||
    { echo "no $p: install munge, slurmctld, slurmd and slurm-client"; exit 77; }
done
PATH=$PATH:/usr/sbin
[ "$(id -u)" = 0 ] || { echo "a private Slurm needs root here (slurmd starts jobs as their user)"; exit 77; }
mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
chmod 700 "$dir/munge"
dd if=/dev/urandom of="$dir/munge/munge.key" bs=128 count=1 2>/dev/null
chmod 400 "$dir/munge/munge.key"
munged --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
  --pid-file="$dir/munge/pid" --log-file="$dir/munge/log" --seed-file="$dir/munge/seed" ||
  { echo "munged did not start"; cat "$dir/munge/log"; exit 1; }
# Two free ports.
ports=$(python3 -c 'import socket
s=[socket.socket() for _ in range(2)]
[x.bind(("127.0.0.1",0)) for x in s]
print(" ".join(str(x.getsockname()[1]) for x in s))')
set -- $ports
node=$(hostname -s)
cpus=$(nproc)
cat >"$dir/slurm.conf" <<CONF
ClusterName=velmoratest
SlurmctldHost=$node
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$1
SlurmdPort=$2
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SlurmctldParameters=enable_configless
NodeName=$node CPUs=$cpus State=UNKNOWN
PartitionName=velmora Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$dir/slurm.conf
slurmctld -f "$SLURM_CONF" -i || { echo "slurmctld did not start"; cat "$dir/slurmctld.log"; exit 1; }
slurmd -f "$SLURM_CONF" || { echo "slurmd did not start"; cat "$dir/slurmd.log"; exit 1; }
# Ready when the node takes jobs.
for i in $(seq 1 600); do
  state=$(sinfo -h -N -o %t 2>/dev/null | head -n1)
  case $state in idle*|mix*|alloc*) exit 0 ;; esac
  sleep 0.1
done
echo "the node did not come up (state '$state')"; tail -n 5 "$dir/slurmctld.log" "$dir/slurmd.log"
exit 1
