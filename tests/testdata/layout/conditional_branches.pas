program Branches;
{ Each branch of a conditional directive is read from the structure its IFDEF found, as the
compiler reads one of them: two headings of one object, one END. }
type
{$ifdef HASOUTLINE}
TView = object(TOutline)
{$else}
TView = object(TListBox)
{$endif}
Root: Integer;
procedure Draw; virtual;
end;
TNext = Integer;
procedure Run;
begin
{$IFDEF DEBUG}
if Trace then begin
{$ELSE}
begin
{$ENDIF}
X := 1;
end;
(*$ifopt R+*) Check(X); (*$endif*)
Y := 2;
end;
{$ifdef FPC}
resourcestring
{$else}
const
{$endif}
Hello = 'Hello';
begin
end.
