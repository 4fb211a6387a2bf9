#!/bin/sh
# Stops the private Slurm that slurm_up.sh started in folder $1.
dir=$1
pids=
for f in slurmd.pid slurmctld.pid munge/pid; do
  pid=$(cat "$dir/$f" 2>/dev/null) || continue
  kill "$pid" 2>/dev/null && pids="$pids $pid"
done
# Each ends within a few seconds; wait for them so that the folder can go.
for pid in $pids; do
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
done
exit 0
