program Tries;
{$mode delphi}
uses
SysUtils;
var
S: TStringList;
begin
S := TStringList.Create;
try
try
S.Add ('a');
S.LoadFromFile ('x');
except
on E: EFOpenError do
WriteLn ('no file');
on E: Exception do
begin
WriteLn (E.Message);
raise;
end;
end;
finally
S.Free;
end;
case S.Count of
1: try
WriteLn (1);
except
WriteLn (2);
end;
end;
end.
