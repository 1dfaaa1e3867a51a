program Nested;
var
X: Integer;
begin
begin
X := 1;
end;
repeat
begin
X := X + 1;
end;
until X > 5;
{if X > 3 then} begin
X := 0;
end;
if X = 0 then
begin
X := 2;
end;
end.
