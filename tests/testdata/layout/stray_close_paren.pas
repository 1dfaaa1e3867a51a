program Stray;
{ One ")" too many, as a real decoder has it: the count of open parentheses stays at 0, so
the sections after it open as in any text. }
procedure Decode;
begin
S := Lookup(State, Bits));
if S < 0 then
Exit;
end;
type
Saved = record
Last: array[0..3] of Integer;
end;
var
Count: Integer;
procedure Run(var X: Integer; const Y: Integer);
begin
end;
begin
end.
