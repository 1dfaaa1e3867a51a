program Deep;
{ Structures nested so deep that the indentation reaches half of every line length. }
var
  Level, Total: Integer;
begin
if Level > 1 then begin
if Level > 2 then begin
if Level > 3 then begin
if Level > 4 then begin
if Level > 5 then begin
if Level > 6 then begin
if Level > 7 then begin
if Level > 8 then begin
WriteLn('Level 8 is reached, and this line is long enough to be cut: ''deep''', Level, Total);
Total := Total + Level * 8 + 1.5E-3 * Level - 3.14159 / Level + Total div 8 mod 7;
{ a comment at this depth that doesn't end soon, to be cut somewhere along the way }
if Level > 9 then begin
if Level > 10 then begin
if Level > 11 then begin
if Level > 12 then begin
if Level > 13 then begin
if Level > 14 then begin
if Level > 15 then begin
if Level > 16 then begin
WriteLn('Level 16 is reached, and this line is long enough to be cut: ''deep''', Level, Total);
Total := Total + Level * 16 + 1.5E-3 * Level - 3.14159 / Level + Total div 16 mod 7;
{ a comment at this depth that doesn't end soon, to be cut somewhere along the way }
if Level > 17 then begin
if Level > 18 then begin
if Level > 19 then begin
if Level > 20 then begin
if Level > 21 then begin
if Level > 22 then begin
if Level > 23 then begin
if Level > 24 then begin
WriteLn('Level 24 is reached, and this line is long enough to be cut: ''deep''', Level, Total);
Total := Total + Level * 24 + 1.5E-3 * Level - 3.14159 / Level + Total div 24 mod 7;
{ a comment at this depth that doesn't end soon, to be cut somewhere along the way }
if Level > 25 then begin
if Level > 26 then begin
if Level > 27 then begin
if Level > 28 then begin
if Level > 29 then begin
if Level > 30 then begin
if Level > 31 then begin
if Level > 32 then begin
WriteLn('Level 32 is reached, and this line is long enough to be cut: ''deep''', Level, Total);
Total := Total + Level * 32 + 1.5E-3 * Level - 3.14159 / Level + Total div 32 mod 7;
{ a comment at this depth that doesn't end soon, to be cut somewhere along the way }
case Level of
1: WriteLn('One label with a long statement after its colon, which is cut', Level, Total);
2: begin Total := Total + Level * 2 + Level div 3 + Level mod 5 + 1.5E-3; end;
else WriteLn('The else branch of the deep case statement, long enough to be cut too');
end;
while (Level > 0) and (Total < 1000) and (Level <> Total) and not (Total = 500) do
Level := Level - 1;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end.
