#!/bin/sh
# Stops the private Slurm that slurm_up.sh started in folder $1.
dir=$1
for f in slurmd.pid slurmctld.pid munge/pid; do
  [ -s "$dir/$f" ] && kill "$(cat "$dir/$f")" 2>/dev/null
done
# Each ends within a few seconds; wait for them so that the folder can go.
for f in slurmd.pid slurmctld.pid munge/pid; do
  [ -s "$dir/$f" ] || continue
  pid=$(cat "$dir/$f")
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
done
exit 0
